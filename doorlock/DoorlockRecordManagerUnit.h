// The room and card record store: each room's start time of its latest first card
// (T_Room) and a row for every card written (T_IssueCardRecord), on the database side it
// is given (doorlock/store: a SQLite file, or a database reached through ODBC).
//
// No operation throws: every database error is caught and its message alone written to
// the daily log. Any thread may call the operations; they reach the database one at a
// time on the store's database thread (store/DatabaseThread.h), UpdateLastCheckInTime
// and the AddRoom it may make as one step. Rows of requests that come at the same time
// are committed together, each request returning once its row is durable. Of two desks writing a
// room's start, the later start stays.
//
// A request never waits long on the database: a call that has not returned within about
// a second is given up (the log says once that the database does not answer) and what it
// would have written waits. Rows refused for a cause outside them (disk full, locked,
// file gone or damaged, a table missing, the server down or hung) wait in the write-behind
// (store/WriteBehind.h), in memory and in WaitingRows.spool in the data folder, and are
// written exactly once by its own thread; while rows wait, or after such a failure until
// the database answers again, a new row joins them at once. The look-up sees a waiting
// room start before the database. A database that cannot be written for a reason an
// administrator must mend (a read-only folder) is named once on standard error and in
// the log.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "common/DateTime.h"
#include "doorlock/store/CardRecord.h"
#include "doorlock/store/DatabaseSide.h"
#include "doorlock/store/DatabaseThread.h"
#include "doorlock/store/WriteBehind.h"

// What a status view shows of the store.
struct TRecordStoreStatus {
  size_t card_records_waiting = 0;     // card records not yet in the database
  size_t room_starts_waiting = 0;      // room starts not yet in the database
  size_t rows_spooled = 0;             // of those, the ones safe in the spool on the disk
  bool database_takes_writes = false;  // the last statement went through, none hangs
  size_t RowsWaiting() const { return card_records_waiting + room_starts_waiting; }
};

class TDoorlockRecordManager : private TWaitingRowsWriter {
 public:
  TDoorlockRecordManager();
  // Stops the write-behind (which tries once more and says what is left); a database call
  // that still hangs is left to the end of the process.
  ~TDoorlockRecordManager() override;
  TDoorlockRecordManager(const TDoorlockRecordManager&) = delete;
  TDoorlockRecordManager& operator=(const TDoorlockRecordManager&) = delete;

  // Gives the store its database side and opens it; with a `data_folder`, takes back the
  // rows its spool there holds from an earlier run. Call once, before any operation.
  // Throws TDatabaseError when the database cannot be opened; the store keeps the side
  // and its operations try again.
  void Open(std::unique_ptr<TDatabaseSide> side, const std::string& data_folder = "");

  // The room's LastCheckInTime; the zero date-time for no row, a null value or an error.
  TDateTime GetLastCheckInTime(const std::string& RoomNo);
  // Sets the time of every row of the room unless it holds a later one; adds the room
  // (AddRoom) when it has no row.
  void UpdateLastCheckInTime(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Inserts a T_Room row and logs "新建房间" + RoomNo; does not look for an existing row.
  void AddRoom(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Inserts the record as a T_IssueCardRecord row.
  void AddIssueCardRecord(const TCardRecord& record);

  // The rows waiting and spooled, and whether the database takes writes. Any thread;
  // never waits on the database.
  TRecordStoreStatus Status() const;
  // Why nothing can be written in the data folder (the system's reason); empty when it
  // can, or without a data folder.
  const std::string& DataFolderProblem() const { return data_folder_problem_; }

 private:
  using SideCall = std::function<void(TDatabaseSide&)>;
  // Runs `call` on the database thread, waiting at most `patience`; `together`, in one
  // transaction with the requests' rows that come at the same time. True when it
  // returned; false when it did not answer (said once in the log). Throws what it threw.
  bool RunOnDatabase(SideCall call, std::chrono::milliseconds patience, bool together = false);
  // The write-or-wait decision for a row: `write` runs unless rows must wait; when they
  // must, or when the database refused the row for a cause outside it or did not answer,
  // `keep` puts the row among the waiting ones with the failure to log. A row the database
  // refused for itself is logged and dropped. True when `write` went through.
  bool WriteOrKeepWaiting(const SideCall& write,
                          const std::function<void(const std::string& failure)>& keep);
  bool RowsMustWait() const;
  // Says once, on standard error and in the log, what keeps the database from being written.
  void ReportWriteProblem();

  Result WriteBatch(const TRowBatch& batch, std::chrono::milliseconds patience,
                    size_t& already_there) override;
  void Maintain() override;

  // Null until Open; used on database_ only, where each call holds it too.
  std::shared_ptr<TDatabaseSide> side_;
  TDatabaseThread database_;
  std::unique_ptr<TWriteBehind> write_behind_;
  std::string data_folder_problem_;
  std::atomic<bool> database_failing_{false};  // the last statement failed, not for its row
  std::atomic<bool> said_no_answer_{false};    // since the database last answered
  std::atomic<bool> reported_write_problem_{false};
};

// The store of the run; not owned; null until start-up sets it (common/ProgramWide.h).
extern TDoorlockRecordManager* DoorlockRecordManager;

// Makes a store and opens the database that `connection` names (an ODBC connection
// string), or, when it is empty, "<dir>/Client.mdb" (DatabaseSideFor), with its spool in
// `dir`. An opening error is logged with WriteLog and the store comes back unopened: its
// operations try the database again. Never null.
std::unique_ptr<TDoorlockRecordManager> OpenDoorlockRecordManager(
    const std::string& dir, const std::string& connection = "");
