// The seam under the record store: the store's statements on T_Room and T_IssueCardRecord
// spoken to one database engine. The store (DoorlockRecordManagerUnit) holds the logic:
// it calls a side one operation at a time, never from two threads at once, and decides
// what waits and what is logged. A side opens its database at the first operation that
// needs it, and again after a failure that closed it.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "common/DateTime.h"
#include "doorlock/store/CardRecord.h"

// A failed statement, with the database's own message and why it failed: the database
// could not take any statement now (unreachable, locked, full, damaged, a table missing),
// or it refused this row for itself (a constraint, a value it cannot hold).
class TDatabaseError : public std::runtime_error {
 public:
  enum class Cause { kDatabase, kRow };
  TDatabaseError(const std::string& message, Cause cause)
      : std::runtime_error(message), cause_(cause) {}
  bool RowRefused() const { return cause_ == Cause::kRow; }

 private:
  Cause cause_;
};

class TDatabaseSide {
 public:
  virtual ~TDatabaseSide() = default;

  // Each operation throws TDatabaseError when it fails.
  // Opens the database now when it is closed.
  virtual void Open() = 0;
  // The LastCheckInTime of the first T_Room row of the room; 0 for no row or null.
  virtual TDateTime SelectRoomStart(const std::string& RoomNo) = 0;
  // Sets LastCheckInTime in every T_Room row of the room that holds no start or one not
  // later than the given, in one statement, so that of two desks the later start stays;
  // gives how many rows changed.
  virtual long UpdateRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime) = 0;
  virtual void InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) = 0;
  virtual void InsertCardRecord(const TCardRecord& record) = 0;
  // Inserts the record unless T_IssueCardRecord holds a row with every one of its values,
  // times to the millisecond: for a row that may have been written before a crash or a
  // call given up on. Gives whether it inserted.
  virtual bool InsertCardRecordOnce(const TCardRecord& record) = 0;
  // Runs `writes`, the side's operations for a batch of waiting rows, as one transaction
  // where the side can: all of them are written or none. A row refused for itself inside
  // leaves the others.
  virtual void RunBatch(const std::function<void()>& writes) { writes(); }

  // Called every few seconds by the store's own thread, between operations: keeps the
  // database's files small. Never throws.
  virtual void Maintain() {}
  // Why the database cannot be written, for one line to an administrator ("the folder is
  // read-only"); empty when nothing is known to be wrong. Never throws.
  virtual std::string WriteProblem() { return ""; }
};
