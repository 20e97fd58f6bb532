// Test support: reads Client.mdb as an auditor would, with its own SQLite connection.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace korvel_test {

class CardRecords {
 public:
  // Opens the existing database at `path`; throws when it cannot.
  explicit CardRecords(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    sqlite3_busy_timeout(raw, 5000);
  }

  // What "pragma integrity_check" answers: "ok" for a sound file.
  std::string IntegrityCheck() { return Text("pragma integrity_check", {}); }

  // The number of T_IssueCardRecord rows for the room and card number.
  int Count(const std::string& room_no, const std::string& card_no) {
    return std::stoi(Text("select count(*) from T_IssueCardRecord where RoomNo=?1 and CardNo=?2",
                          {room_no, card_no}));
  }

  // Runs `sql`; the first column of the first row as text. Throws on an error.
  std::string Text(const char* sql, std::initializer_list<std::string> parameters) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_.get()));
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw,
                                                                               &sqlite3_finalize);
    int index = 0;
    for (const std::string& value : parameters)
      sqlite3_bind_text(raw, ++index, value.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_.get()));
    const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(raw, 0) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
  }

  // Runs statements without a result ("begin exclusive", "commit").
  void Execute(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_.get()));
  }

 private:
  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db_{nullptr, &sqlite3_close_v2};
};

}  // namespace korvel_test
