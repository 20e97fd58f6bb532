// The record store's database side for a database reached through ODBC: a connection
// string from Option.ini (a DSN, PostgreSQL, SQL Server, ...) or the hotel's Access
// Client.mdb opened through the driver Windows ships. The statements are the store's own
// with bound parameters. Every ODBC call runs on one thread of the side's own, as the
// Access driver wants. A failure that is not the row's own closes the connection; the
// next operation connects again, waiting about a second at most. No message carries the
// connection string's password.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doorlock/store/DatabaseSide.h"
#include "doorlock/store/OwnThread.h"

namespace korvel::platform {
class OdbcConnection;
}

class TOdbcSide : public TDatabaseSide {
 public:
  explicit TOdbcSide(std::string connection_string);
  ~TOdbcSide() override;

  void Open() override;
  TDateTime SelectRoomStart(const std::string& RoomNo) override;
  long UpdateRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime) override;
  void InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) override;
  void InsertCardRecord(const TCardRecord& record) override;
  bool InsertCardRecordOnce(const TCardRecord& record) override;
  // The batch's statements in one transaction, committed together. A row refused inside
  // it may have undone the others on drivers that roll a whole transaction back on an
  // error (psqlODBC with Protocol=7.4-1): the batch is then undone and run again, each
  // statement committed by itself.
  void RunBatch(const std::function<void()>& writes) override;

 private:
  // Ends the open transaction, undone, and goes back to autocommit; a connection that
  // fails to is closed (which undoes it too).
  void UndoTransaction();

  // Runs `statement` on the side's thread with the connection open; a failure becomes a
  // TDatabaseError with the password masked.
  template <class Statement>
  auto OnConnection(Statement statement);
  korvel::platform::OdbcConnection& Connection();

  const std::string connection_string_;
  std::unique_ptr<korvel::platform::OdbcConnection> connection_;  // null while closed
  bool row_refused_ = false;  // a statement failed for its row's sake (the side's thread)
  TOwnThread thread_;         // last: it runs the destructor's disconnect
};

// Creates T_Room (RoomNo unique) and T_IssueCardRecord (indexed by RoomNo) in the database
// `connection_string` names, each only when it is absent, with the column types the data
// source names. Gives the tables it created. Throws std::runtime_error (password masked).
std::vector<std::string> CreateDoorlockTables(const std::string& connection_string);
