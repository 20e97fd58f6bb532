// The record store on a real SQLite file whose disk fails: SQLite meets the fault in its
// OS layer (tests/support/FaultVfs.h), the store's spool meets it in the platform's file
// functions. A card record or room start refused for it waits, in memory and in
// WaitingRows.spool, survives a stop and a start, and is written, in order, once the disk
// is back; nothing is lost, nothing written twice. Runs on both editions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/DateTime.h"
#include "common/ProgramWide.h"
#include "common/Text.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/SqliteSide.h"
#include "doorlock/store/WaitingSpool.h"
#include "host/LogFileUnit.h"
#include "platform/FaultInjection.h"
#include "platform/Files.h"
#include "platform/Utf8Path.h"
#include "tests/record_store/ScopedRecordStore.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/ScratchFolder.h"

namespace {

using korvel::platform::FileFault;
using korvel::platform::FileOperation;
using korvel::platform::PlanFault;
using Strings = std::vector<std::string>;

TDateTime At(int day, int hour) { return *korvel::EncodeDateTime({2008, 5, day, hour, 0}); }

// Waits up to ten seconds for `condition`, which the store's own thread makes true.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The rows the spool at `path` holds, read as the next start reads them.
TWaitingRows Spooled(const std::string& path) {
  std::string bytes;
  korvel::platform::ReadRegularFile(path, bytes);
  return ReadSpoolText(bytes).rows;
}

bool Exists(const std::string& path) {
  return std::filesystem::exists(korvel::platform::PathOf(path));
}

// The first column of every row of `sql` in the SQLite file at `path`.
Strings FirstColumn(const std::string& path, const char* sql) {
  Strings rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  // The store's own thread may hold the file for a moment (a batch, a checkpoint).
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
  while (statement && sqlite3_step(statement) == SQLITE_ROW)
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// The card records' RegisterIds in order.
Strings RegisterIds(const std::string& path) {
  return FirstColumn(path, "select RegisterId from T_IssueCardRecord order by Id");
}

// A store with its data folder, its database and a log of its own, installed as LogFile
// while it lives.
class StoreOnAFailingDisk {
 public:
  // On `connection` (an ODBC connection string) when given, else on Client.mdb itself.
  explicit StoreOnAFailingDisk(std::string connection = "") : connection_(std::move(connection)) {
    korvel_test::InstallFaultVfs();
    EXPECT_TRUE(CreateDoorlockDatabase(database));
    Start();
  }
  ~StoreOnAFailingDisk() {
    korvel::platform::ClearFaults();
    running_.reset();
  }
  StoreOnAFailingDisk(const StoreOnAFailingDisk&) = delete;
  StoreOnAFailingDisk& operator=(const StoreOnAFailingDisk&) = delete;

  // The start-up step on the folder: a database that cannot be opened is logged.
  void Start() {
    running_.emplace(data.Path(), connection_);
    store = DoorlockRecordManager;
  }
  // Stops the store and gives what it said on standard error.
  std::string Stop() {
    testing::internal::CaptureStderr();
    running_.reset();
    return testing::internal::GetCapturedStderr();
  }

  void AddRecord(const std::string& register_id) {
    const TDateTime start = At(1, 13);
    store->AddIssueCardRecord(
        {register_id, "1", "000101", 1, start, start, start, false, "G", start});
  }
  // The database's writes, to the file and to its write-ahead log, meet `fault`.
  void FailDatabase(FileOperation operation, FileFault fault) {
    for (const std::string& file : {database, database + "-wal"})
      PlanFault({operation, file, fault, 0, false, 0});
  }

  // The card records' RegisterIds in order, and the room starts, in the database.
  Strings Records() const { return RegisterIds(database); }
  Strings RoomStarts() const { return FirstColumn(database, "select LastCheckInTime from T_Room"); }

  // The log's messages, stamps taken off.
  Strings LogMessages() const {
    std::string bytes;
    korvel::platform::ReadRegularFile(log.FileName, bytes);
    const std::string text = korvel::GbkToUtf8(bytes);
    Strings messages;
    for (size_t begin = 0, end; (end = text.find("\r\n", begin)) != std::string::npos;
         begin = end + 2)
      messages.push_back(text.substr(begin + 20, end - begin - 20));
    return messages;
  }
  bool Logged(const std::string& message) const { return TimesLogged(message) > 0; }
  bool LoggedWith(const std::string& part) const {
    const Strings messages = LogMessages();
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
      return message.find(part) != std::string::npos;
    });
  }
  size_t TimesLogged(const std::string& message) const {
    const Strings messages = LogMessages();
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
  }

  const korvel_test::ScratchFolder data, logs;
  // Named as the store names them, with the system's separator.
  std::string InData(const char* name) const {
    return korvel::platform::Utf8Of(korvel::platform::PathOf(data.Path()) / name);
  }
  const std::string database = InData("Client.mdb");
  const std::string spool = InData("WaitingRows.spool");
  const std::string reserve = InData("SpaceReserve.bin");
  TLogFile log{logs.Path() + "/20080501.LOG"};
  TDoorlockRecordManager* store = nullptr;

 private:
  TProgramWide<TLogFile*> log_set_{LogFile, &log};
  const std::string connection_;
  std::optional<store_test::ScopedRecordStore> running_;
};

TEST(StoreFaultTest, RowsRefusedByTheDiskWaitInTheSpoolThroughARestartAndAreWrittenInOrder) {
  struct Case {
    const char* name;
    FileOperation operation;
    FileFault fault;
    const char* refusal;  // SQLite's message, logged
  };
  const Case cases[] = {
      {"a full disk", FileOperation::kWrite, FileFault::kDiskFull, "database or disk is full"},
      {"an I/O error", FileOperation::kWrite, FileFault::kIoError, "disk I/O error"},
      {"a failed flush", FileOperation::kFlush, FileFault::kIoError, "disk I/O error"},
      {"locked by another writer", FileOperation::kLock, FileFault::kLocked, "database is locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreOnAFailingDisk disk;
    disk.AddRecord("R1");
    disk.store->UpdateLastCheckInTime("000101", At(1, 13));

    const int met = korvel::platform::FaultsMet();
    disk.FailDatabase(c.operation, c.fault);
    disk.AddRecord("R2");
    disk.store->UpdateLastCheckInTime("000101", At(2, 9));
    disk.AddRecord("R3");
    EXPECT_GT(korvel::platform::FaultsMet(), met);
    EXPECT_TRUE(disk.Logged(c.refusal)) << testing::PrintToString(disk.LogMessages());
    EXPECT_TRUE(disk.Logged("等待写入数据库: 发卡记录1条, 房间开始时间0个"));
    // The look-up sees the new start, the database still has the old one.
    EXPECT_EQ(disk.store->GetLastCheckInTime("000101"), At(2, 9));
    EXPECT_EQ(disk.Records(), Strings{"R1"});
    EXPECT_EQ(disk.RoomStarts(), Strings{"2008-05-01 13:00:00.000"});
    const TWaitingRows spooled = Spooled(disk.spool);
    ASSERT_EQ(spooled.records.size(), 2u);
    EXPECT_EQ(spooled.records[0].RegisterId, "R2");
    EXPECT_EQ(spooled.records[1].RegisterId, "R3");
    EXPECT_EQ(spooled.starts.size(), 1u);

    // A stop while the fault lasts keeps them for the next start.
    const std::string kept =
        "未能写入数据库, 已保存在" + disk.spool + ", 下次启动时写入: 发卡记录2条, 房间开始时间1个";
    EXPECT_EQ(disk.Stop(), kept + "\n");
    EXPECT_EQ(disk.TimesLogged(kept), 1u);
    disk.Start();
    EXPECT_TRUE(disk.Logged("上次运行未写入数据库的记录, 等待写入: 发卡记录2条, 房间开始时间1个"));
    disk.AddRecord("R4");
    EXPECT_EQ(disk.store->GetLastCheckInTime("000101"), At(2, 9));

    korvel::platform::ClearFaults();
    EXPECT_TRUE(Eventually([&] { return !Exists(disk.spool); }));
    EXPECT_EQ(disk.Records(), (Strings{"R1", "R2", "R3", "R4"}));
    EXPECT_EQ(disk.RoomStarts(), Strings{"2008-05-02 09:00:00.000"});
    // The spool goes before the line that says the rows are written.
    EXPECT_TRUE(Eventually([&] {
      return disk.Logged("等待的记录已写入数据库: 发卡记录3条, 房间开始时间1个");
    })) << testing::PrintToString(disk.LogMessages());
  }
}

// On a disk full to the last byte the spool too is refused: the reserve gives back the
// room the spool's line needs, and no more, the store says so once, and the rows go into
// the spool; once they are written the reserve is made whole again.
TEST(StoreFaultTest, AFullDiskRefusingTheSpoolTooIsGivenTheReserveWhichIsMadeAgainAfter) {
  StoreOnAFailingDisk disk;
  ASSERT_TRUE(Exists(disk.reserve));
  disk.AddRecord("R1");
  disk.FailDatabase(FileOperation::kWrite, FileFault::kDiskFull);
  PlanFault({FileOperation::kWrite, disk.spool, FileFault::kDiskFull, 0, true, 0});
  testing::internal::CaptureStderr();
  disk.AddRecord("R2");
  disk.AddRecord("R3");
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string notice = "磁盘空间不足, 已启用预留空间 " + disk.data.Path() + ": ";
  EXPECT_EQ(said.rfind(notice, 0), 0u) << said;
  EXPECT_EQ(said.find(notice, 1), std::string::npos) << said;
  const auto reserve_size = [&] { return std::filesystem::file_size(disk.reserve); };
  EXPECT_LT(reserve_size(), 1u << 20);
  EXPECT_GE(reserve_size(), (1u << 20) - 2 * 8192);
  EXPECT_EQ(Spooled(disk.spool).records.size(), 2u);

  korvel::platform::ClearFaults();
  EXPECT_TRUE(Eventually([&] { return !Exists(disk.spool) && reserve_size() == 1u << 20; }));
  EXPECT_EQ(disk.Records(), (Strings{"R1", "R2", "R3"}));
}

// Rows of requests that come at once are committed together; a commit the disk refuses
// refuses every row it held, and each of them then waits and is written once, none lost
// and none twice, whichever requests happened to be taken together.
TEST(StoreFaultTest, RowsCommittedTogetherThatTheDiskRefusesAreEachWrittenOnceLater) {
  constexpr int kThreads = 8, kRecords = 10;
  StoreOnAFailingDisk disk;
  disk.AddRecord("warm");
  const int met = korvel::platform::FaultsMet();
  PlanFault({FileOperation::kWrite, disk.database + "-wal", FileFault::kIoError, 12, true, 0});
  std::vector<std::thread> desks;
  for (int t = 0; t < kThreads; ++t)
    desks.emplace_back([&, t] {
      for (int r = 0; r < kRecords; ++r) disk.AddRecord(std::to_string(t * kRecords + r));
    });
  for (std::thread& desk : desks) desk.join();
  EXPECT_EQ(korvel::platform::FaultsMet(), met + 1);
  korvel::platform::ClearFaults();
  EXPECT_TRUE(Eventually([&] { return disk.Records().size() == kThreads * kRecords + 1u; }))
      << disk.Records().size();
  Strings ids = disk.Records();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a row written twice";
  EXPECT_EQ(ids.size(), kThreads * kRecords + 1u);
}

// A spool that fails for another cause than a full disk keeps the reserve: no room
// would mend it, and the operator reads the system's reason, not "disk full".
TEST(StoreFaultTest, ASpoolFailingForAnotherCauseThanSpaceKeepsTheReserve) {
  StoreOnAFailingDisk disk;
  disk.AddRecord("R1");
  disk.FailDatabase(FileOperation::kWrite, FileFault::kDiskFull);
  PlanFault({FileOperation::kWrite, disk.spool, FileFault::kIoError, 0, true, 0});
  testing::internal::CaptureStderr();
  disk.AddRecord("R2");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("磁盘空间不足"), std::string::npos) << said;
  EXPECT_NE(said.find("未能写入" + disk.spool + ": "), std::string::npos) << said;
  EXPECT_EQ(std::filesystem::file_size(disk.reserve), 1u << 20);
  // The row still waits in memory and is written once the disk is back.
  korvel::platform::ClearFaults();
  EXPECT_TRUE(Eventually([&] { return disk.Records() == Strings{"R1", "R2"}; }));
}

// A spool line that went in whole but could not be flushed may or may not be on the disk:
// trying the row again must not put it in a second time, to be written twice after the
// next start.
TEST(StoreFaultTest, ARowWhoseSpoolFlushFailedIsSpooledOnceNotTwice) {
  StoreOnAFailingDisk disk;
  disk.AddRecord("R1");
  disk.FailDatabase(FileOperation::kWrite, FileFault::kDiskFull);
  PlanFault({FileOperation::kFlush, disk.spool, FileFault::kIoError, 0, true, 0});
  testing::internal::CaptureStderr();
  disk.AddRecord("R2");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Spooled(disk.spool).records.size(), 1u);

  EXPECT_EQ(disk.Stop(), "未能写入数据库, 已保存在" + disk.spool +
                             ", 下次启动时写入: 发卡记录1条, 房间开始时间0个\n");
  disk.Start();
  korvel::platform::ClearFaults();
  EXPECT_TRUE(Eventually([&] { return !Exists(disk.spool); }));
  EXPECT_EQ(disk.Records(), (Strings{"R1", "R2"}));
}

#ifndef _WIN32
// The ODBC side over Debian's SQLite ODBC driver, which runs SQLite in this process: the
// driver meets the fault in SQLite's OS layer and reports it through ODBC, and the store
// keeps the row waiting as it does for its own SQLite side.
TEST(StoreFaultTest, TheOdbcSideMeetsTheFaultsInTheSqliteDriver) {
  struct Case {
    const char* name;
    FileOperation operation;
    FileFault fault;
    const char* refusal;  // part of the driver's message, logged
  };
  const Case cases[] = {
      {"a full disk", FileOperation::kWrite, FileFault::kDiskFull, "database or disk is full"},
      {"locked by another writer", FileOperation::kLock, FileFault::kLocked, "database is locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const korvel_test::ScratchFolder folder;
    const std::string database = folder.Path() + "/Client.db";
    ASSERT_TRUE(CreateDoorlockDatabase(database));
    StoreOnAFailingDisk disk("Driver={SQLite3};Database=" + database + ";Timeout=500");
    disk.AddRecord("R1");
    // The side drops its connection on a failure. Another program keeps the file open, as
    // the writer that locks it does, so the write-ahead log's index stays valid and opening
    // the file needs no recovery, which would need the writer's lock too.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> other(nullptr, &sqlite3_close_v2);
    sqlite3* opened = nullptr;
    sqlite3_open_v2(database.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    other.reset(opened);
    ASSERT_EQ(sqlite3_exec(opened, "select count(*) from T_Room", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const int met = korvel::platform::FaultsMet();
    for (const std::string& file : {database, database + "-wal", database + "-journal"})
      PlanFault({c.operation, file, c.fault, 0, false, 0});
    disk.AddRecord("R2");
    EXPECT_GT(korvel::platform::FaultsMet(), met);
    EXPECT_TRUE(disk.LoggedWith(c.refusal)) << testing::PrintToString(disk.LogMessages());
    EXPECT_EQ(Spooled(disk.spool).records.size(), 1u);
    EXPECT_EQ(RegisterIds(database), Strings{"R1"});

    korvel::platform::ClearFaults();
    EXPECT_TRUE(Eventually([&] { return !Exists(disk.spool); }));
    EXPECT_EQ(RegisterIds(database), (Strings{"R1", "R2"}));
  }
}
#endif

}  // namespace
