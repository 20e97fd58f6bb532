/*
 * Copies a SQLite record store into an ODBC database. TSourceReader reads every T_Room and
 * T_IssueCardRecord row into memory first, in one read transaction. CopyRecords then makes the
 * target's tables, refuses a target that already holds rows unless `into_existing`, and writes the
 * rooms and then the card records through TOdbcSide. Any failure after the read is rethrown with
 * how far the copy got and with the connection's passwords masked.
 */
#include "doorlock/store/RecordCopy.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "doorlock/store/OdbcSide.h"
#include "doorlock/store/SecretMask.h"
#include "platform/Odbc.h"

namespace {

struct TRoomStart {
  std::string RoomNo;
  TDateTime LastCheckInTime = 0;
};

struct TSourceRows {
  std::vector<TRoomStart> rooms;
  std::vector<TCardRecord> records;
};

// The SQLite file's rows, read in one transaction so that both tables are one moment.
class TSourceReader {
 public:
  explicit TSourceReader(const std::string& path) : path_(path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) Fail();
    // Waits up to five seconds for a writer that holds the file before a read reports it busy.
    sqlite3_busy_timeout(raw, 5000);
  }

  TSourceRows Read() {
    // A deferred begin: the read snapshot is taken at the first select and held until commit, so
    // both selects see the same committed state.
    Execute("begin");
    TSourceRows rows;
    Query("select RoomNo, LastCheckInTime from T_Room", [&](sqlite3_stmt* row) {
      rows.rooms.push_back({Text(row, 0), DateTime(row, 1)});
    });
    Query(
        "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
        "CheckOutTime, IsCopy, GuestName, OpratingTime from T_IssueCardRecord order by rowid",
        [&](sqlite3_stmt* row) {
          TCardRecord record;
          record.RegisterId = Text(row, 0);
          record.CardNo = Text(row, 1);
          record.RoomNo = Text(row, 2);
          record.CardType = sqlite3_column_int(row, 3);
          record.LastCheckInTime = DateTime(row, 4);
          record.CheckInTime = DateTime(row, 5);
          record.CheckOutTime = DateTime(row, 6);
          record.IsCopy = sqlite3_column_int(row, 7) != 0;
          record.GuestName = Text(row, 8);
          record.OpratingTime = DateTime(row, 9);
          rows.records.push_back(std::move(record));
        });
    Execute("commit");
    return rows;
  }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };

  [[noreturn]] void Fail() {
    throw std::runtime_error("Cannot read " + path_ + ": " +
                             (db_ ? sqlite3_errmsg(db_.get()) : "out of memory"));
  }
  void Execute(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }
  template <class EachRow>
  void Query(const char* sql, EachRow each_row) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) Fail();
    // Finalizes the statement on every exit, including when `each_row` throws from DateTime.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) each_row(raw);
    if (rc != SQLITE_DONE) Fail();
  }
  static std::string Text(sqlite3_stmt* row, int column) {
    const unsigned char* text = sqlite3_column_text(row, column);
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  TDateTime DateTime(sqlite3_stmt* row, int column) {
    const std::string text = Text(row, column);
    // A null or empty column reads as the zero date-time and is never parsed.
    if (text.empty()) return 0;
    try {
      return korvel::StoredTextToDateTime(text);
    } catch (const korvel::DateTimeError&) {
      throw std::runtime_error("Cannot read " + path_ + ": the date-time '" + text +
                               "' is not one the record store wrote");
    }
  }

  std::string path_;
  std::unique_ptr<sqlite3, Close> db_;
};

// The number of rows already in the target's two tables.
size_t TargetRows(const std::string& connection) {
  korvel::platform::OdbcConnection target(connection, 10);
  size_t rows = 0;
  for (const char* table : {"T_Room", "T_IssueCardRecord"})
    rows += std::stoul(target.QueryTexts(std::string("select count(*) from ") + table).at(0).at(0));
  return rows;
}

}  // namespace

TRecordCopyResult CopyRecords(const std::string& source, const std::string& connection,
                              bool into_existing) {
  // Read before the try and before the target is touched: an unreadable file leaves the target as
  // it was, and its error names only the file, with nothing to mask.
  const TSourceRows rows = TSourceReader(source).Read();
  TRecordCopyResult result;
  try {
    CreateDoorlockTables(connection);
    if (!into_existing && TargetRows(connection) > 0)
      throw std::runtime_error(
          "The target database holds card records or rooms already; nothing was copied. "
          "Give --into-existing to add these to them.");
    TOdbcSide target(connection);
    target.Open();
    for (const TRoomStart& room : rows.rooms) {
      // A room met twice (rows already there, or a file with two rows for one room) keeps
      // the later start: that of its latest first card.
      const TDateTime there = target.SelectRoomStart(room.RoomNo);
      // A zero start there leads to an update first, and the room is inserted only when that
      // update changed no row. Otherwise only a later start replaces it: a stored 5 against a
      // file's 7 becomes 7, and a stored 9 stays 9. The room is counted either way.
      if (there == 0 && target.UpdateRoomStart(room.RoomNo, room.LastCheckInTime) == 0)
        target.InsertRoom(room.RoomNo, room.LastCheckInTime);
      else if (there < room.LastCheckInTime)
        target.UpdateRoomStart(room.RoomNo, room.LastCheckInTime);
      ++result.rooms;
    }
    for (const TCardRecord& record : rows.records) {
      target.InsertCardRecord(record);
      ++result.card_records;
    }
  } catch (const std::exception& error) {
    std::string message = error.what();
    // Counts are added only when something was written. A failure at the third of 10 rooms adds
    // "(2 of 10 rooms and 0 of N card records were copied before)".
    if (result.rooms + result.card_records > 0)
      message += " (" + std::to_string(result.rooms) + " of " + std::to_string(rows.rooms.size()) +
                 " rooms and " + std::to_string(result.card_records) + " of " +
                 std::to_string(rows.records.size()) + " card records were copied before)";
    // Driver messages may quote the connection string, so its password values are replaced with
    // "***".
    throw std::runtime_error(MaskPasswords(message, connection));
  }
  return result;
}
