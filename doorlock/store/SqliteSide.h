// The record store's database side for a SQLite file (the embedded default): Client.mdb
// opened read-write and never created, write-ahead logging with synchronous=FULL so that
// a card record written before the reply survives a power cut, a write-ahead log kept
// small, and a busy time-out short enough that the PMS never waits long for a file that
// another program holds. A file deleted, renamed or replaced since it was opened is
// opened again at its path. Date-times are kept as local text "YYYY-MM-DD HH:MM:SS.SSS".
//
// An Access (Jet) file under the name is reported as such and left alone.
#pragma once

#include <memory>
#include <string>

#include "doorlock/store/DatabaseSide.h"

class TSqliteSide : public TDatabaseSide {
 public:
  explicit TSqliteSide(std::string path);
  ~TSqliteSide() override;

  void Open() override;
  TDateTime SelectRoomStart(const std::string& RoomNo) override;
  long UpdateRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime) override;
  void InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) override;
  void InsertCardRecord(const TCardRecord& record) override;
  bool InsertCardRecordOnce(const TCardRecord& record) override;
  void RunBatch(const std::function<void()>& writes) override;
  void Maintain() override;
  std::string WriteProblem() override;

 private:
  struct TConnection;  // the open file and its statements, prepared on first use
  TConnection& Connection();

  std::string path_;
  std::unique_ptr<TConnection> connection_;  // null while closed
  bool in_batch_ = false;                    // a RunBatch transaction is open
};

// True when the file at `path` begins as an Access (Jet) database does.
bool IsAccessFile(const std::string& path);

// Creates a SQLite database file with both tables when no file exists at `path`. Returns
// true when it created one, false when a file was already there (left untouched). Throws
// std::runtime_error on failure, leaving no half-made file.
bool CreateDoorlockDatabase(const std::string& path);
