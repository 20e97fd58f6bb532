// Helpers for the tests of the record store and the door-lock requests: the daily log
// read back as messages, database rows as text, a date-time from its parts, a wait for
// the store's own thread, and the program-wide globals pointed at the test's own objects
// for the test's lifetime.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/DateTime.h"
#include "common/ProgramWide.h"
#include "common/Text.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/SqliteSide.h"
#include "host/LogFileUnit.h"
#include "host/SysOptionUnit.h"
#include "record_store/ScopedRecordStore.h"
#include "support/PmsLoopback.h"

namespace store_test {

inline TDateTime At(int year, int month, int day, int hour, int minute, int second = 0,
                    int msec = 0) {
  return *korvel::EncodeDateTime({year, month, day, hour, minute, second, msec});
}

// Waits up to ten seconds for `condition`, which the store's retry thread makes true.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The messages of a daily log in order, time stamps removed. A message that holds line
// breaks comes back whole, its breaks as CR LF. Every line must end in CR LF and every
// message start with "yyyy-mm-dd hh:nn:ss ".
inline std::vector<std::string> ReadLog(const std::string& path) {
  const std::string text = korvel::GbkToUtf8(korvel_test::ReadBytes(path));
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
  std::vector<std::string> messages;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) {
      ADD_FAILURE() << "log line without CR LF: " << text.substr(begin);
      break;
    }
    const std::string line = text.substr(begin, end - begin);
    if (std::regex_search(line, stamp)) {
      messages.push_back(line.substr(20));
    } else if (messages.empty()) {
      ADD_FAILURE() << "log starts without a time stamp: " << line;
    } else {
      messages.back() += "\r\n" + line;
    }
    begin = end + 2;
  }
  return messages;
}

// Runs `sql` on the file at `path` and gives every row as its columns joined with "|",
// "NULL" for a null value.
inline std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    sqlite3_close(db);
    return rows;
  }
  // The store's own thread may hold the file for a moment (a batch, a checkpoint).
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* value = sqlite3_column_text(statement, i);
      row += (i ? "|" : "") + std::string(value ? reinterpret_cast<const char*>(value) : "NULL");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Points LogFile, SysOption and Doorlock at the test's own log, options and no device,
// and DoorlockRecordManager at nothing; gives the old values back when it goes.
class TestGlobals {
 public:
  explicit TestGlobals(const korvel_test::TempDir& dir)
      : log(dir.Path() + "/test.LOG"), options(dir.Path() + "/Option.ini") {}
  TestGlobals(const TestGlobals&) = delete;
  TestGlobals& operator=(const TestGlobals&) = delete;

  std::vector<std::string> LogMessages() const { return ReadLog(log.FileName); }

  // Waits for the store's retry to log that it has written every waiting row, and gives
  // the log then; the test fails when it never does.
  std::vector<std::string> LogOnceWaitingRowsAreWritten() const {
    std::vector<std::string> messages;
    EXPECT_TRUE(Eventually([&] {
      messages = LogMessages();
      return std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
        return line.rfind("等待的记录已写入数据库: 发卡记录", 0) == 0;
      });
    })) << testing::PrintToString(messages);
    return messages;
  }

  TLogFile log;
  TSysOption options;

 private:
  TProgramWide<TLogFile*> log_set_{LogFile, &log};
  TProgramWide<TSysOption*> options_set_{SysOption, &options};
  TProgramWide<TBaseDoorlock*> no_device_{Doorlock, nullptr};
  TProgramWide<TDoorlockRecordManager*> no_store_{DoorlockRecordManager, nullptr};
};

}  // namespace store_test
