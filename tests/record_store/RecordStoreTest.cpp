// The record store on a real database file in a temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "common/DateTime.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/SqliteSide.h"
#include "record_store/StoreTestSupport.h"

namespace {

using korvel_test::ReadBytes;
using korvel_test::TempDir;
using store_test::At;
using store_test::Eventually;
using store_test::Rows;
using store_test::ScopedRecordStore;
using store_test::TestGlobals;
using Strings = std::vector<std::string>;

class RecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDoorlockDatabase(database));
    running.emplace(dir.Path());
    store = DoorlockRecordManager;
  }

  Strings RoomRows() { return Rows(database, "select RoomNo, LastCheckInTime from T_Room"); }

  TempDir dir;
  TestGlobals globals{dir};
  const std::string database = dir.Path() + "/Client.mdb";
  std::optional<ScopedRecordStore> running;
  TDoorlockRecordManager* store = nullptr;
};

TEST_F(RecordStoreTest, SecondAddRoomForAKeyIsRefusedAndLogged) {
  store->AddRoom("000101", At(2008, 5, 1, 13, 30));
  store->AddRoom("000101", At(2008, 5, 2, 9, 0));
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-01 13:30:00.000"});
  EXPECT_EQ(globals.LogMessages(),
            (Strings{"新建房间000101", "UNIQUE constraint failed: T_Room.RoomNo"}));
}

TEST_F(RecordStoreTest, MissingTableIsLoggedAndARepairedFileIsUsed) {
  Rows(database, "drop table T_Room");
  EXPECT_EQ(store->GetLastCheckInTime("000101"), 0);
  store->UpdateLastCheckInTime("000101", At(2008, 5, 1, 13, 30));
  EXPECT_EQ(globals.LogMessages(),
            (Strings{"no such table: T_Room", "等待写入数据库: 发卡记录0条, 房间开始时间1个"}));

  Rows(database, "create table T_Room(RoomNo text primary key, LastCheckInTime text)");
  EXPECT_TRUE(Eventually([&] { return RoomRows() == Strings{"000101|2008-05-01 13:30:00.000"}; }));
  EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 1, 13, 30));
}

// Another program's connection to the file, holding a lock or a snapshot while it lives.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, const char* begin) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(raw);
    EXPECT_EQ(sqlite3_exec(raw, begin, nullptr, nullptr, nullptr), SQLITE_OK) << begin;
    // A read transaction takes its snapshot at its first read.
    EXPECT_EQ(sqlite3_exec(raw, "select count(*) from T_Room", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  ~OtherProgram() { sqlite3_exec(db_.get(), "commit", nullptr, nullptr, nullptr); }

 private:
  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db_{nullptr, &sqlite3_close_v2};
};

void AddRecord(TDoorlockRecordManager* store, const std::string& register_id) {
  const TDateTime start = At(2008, 5, 1, 13, 30);
  store->AddIssueCardRecord(
      {register_id, "1", "000101", 1, start, start, start, false, "G", start});
}

TEST_F(RecordStoreTest, RowsRefusedWhileTheFileIsGoneAreWrittenInOrderOnceItIsBack) {
  AddRecord(store, "R1");
  std::filesystem::rename(database, database + ".away");
  AddRecord(store, "R2");
  store->UpdateLastCheckInTime("000101", At(2008, 5, 2, 9, 0));
  AddRecord(store, "R3");
  EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 2, 9, 0));
  const std::string gone = "Could not find file '" + database + "'.";
  EXPECT_EQ(globals.LogMessages(), (Strings{gone, "等待写入数据库: 发卡记录1条, 房间开始时间0个"}));

  std::filesystem::rename(database + ".away", database);
  AddRecord(store, "R4");
  EXPECT_TRUE(Eventually([&] {
    return Rows(database, "select RegisterId from T_IssueCardRecord order by Id") ==
           Strings{"R1", "R2", "R3", "R4"};
  }));
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-02 09:00:00.000"});
  // R4 joined the waiting rows, or came after them once the retry had written them; the
  // retry logs once it has written every waiting row.
  const Strings log = globals.LogOnceWaitingRowsAreWritten();
  EXPECT_NE(std::find(log.begin(), log.end(), "新建房间000101"), log.end());
}

// The previous guest's start must not win while another program holds the file, and the
// new start reaches the file once it is free, with no further request.
TEST_F(RecordStoreTest, LockedFileKeepsTheLatestStartForTheLookUpAndWritesItLater) {
  store->UpdateLastCheckInTime("000101", At(2008, 5, 1, 13, 30));
  {
    OtherProgram holder(database, "begin exclusive");
    store->UpdateLastCheckInTime("000101", At(2008, 5, 2, 9, 0));
    EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 2, 9, 0));
    EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-01 13:30:00.000"});
  }
  EXPECT_TRUE(Eventually([&] { return RoomRows() == Strings{"000101|2008-05-02 09:00:00.000"}; }));
  EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 2, 9, 0));
}

// What the write-ahead log gives: another program reading the file in a transaction of its
// own does not hold up a card's row, which is in the file at once.
TEST_F(RecordStoreTest, ReaderHoldingTheFileDoesNotHoldUpACardsWrite) {
  OtherProgram reader(database, "begin");
  AddRecord(store, "R1");
  EXPECT_EQ(Rows(database, "select RegisterId from T_IssueCardRecord"), Strings{"R1"});
}

// Another program's read transaction keeps the write-ahead log from being reused; once it
// ends, the log goes back to nothing without any further write.
TEST_F(RecordStoreTest, WriteAheadLogShrinksOnceAReaderLetsGo) {
  const std::string wal = database + "-wal";
  {
    OtherProgram reader(database, "begin");
    for (int i = 0; i < 200; ++i) AddRecord(store, "R" + std::to_string(i));
    EXPECT_GT(std::filesystem::file_size(wal), 1u << 20);
  }
  EXPECT_TRUE(Eventually([&] { return std::filesystem::file_size(wal) == 0; }))
      << std::filesystem::file_size(wal);
  EXPECT_EQ(Rows(database, "select count(*) from T_IssueCardRecord"), Strings{"200"});
}

class UnopenedStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  TestGlobals globals{dir};
  const std::string database = dir.Path() + "/Client.mdb";
  std::optional<ScopedRecordStore> store;
};

TEST_F(UnopenedStoreTest, MissingFileIsLoggedAndItsRowsWaitUntilItExists) {
  store.emplace(dir.Path());
  ASSERT_NE(DoorlockRecordManager, nullptr);
  const std::string failure = "Could not find file '" + database + "'.";
  EXPECT_EQ(globals.LogMessages(), Strings{failure});

  EXPECT_EQ(DoorlockRecordManager->GetLastCheckInTime("000101"), 0);
  DoorlockRecordManager->AddRoom("000101", At(2008, 5, 1, 13, 30));
  EXPECT_EQ(DoorlockRecordManager->GetLastCheckInTime("000101"), At(2008, 5, 1, 13, 30));
  EXPECT_EQ(globals.LogMessages(),
            (Strings{failure, failure, "等待写入数据库: 发卡记录0条, 房间开始时间1个"}));
  EXPECT_FALSE(std::filesystem::exists(database));

  ASSERT_TRUE(CreateDoorlockDatabase(database));
  EXPECT_TRUE(Eventually([&] {
    return Rows(database, "select RoomNo, LastCheckInTime from T_Room") ==
           Strings{"000101|2008-05-01 13:30:00.000"};
  }));
}

// Linux cannot open a hotel's Access file: it is named in the log and on standard error,
// the room start waits, and the file is left as it is.
TEST_F(UnopenedStoreTest, AccessFileIsNamedInTheLogAndLeftAlone) {
  std::string jet("\x00\x01\x00\x00Standard Jet DB\x00", 20);
  jet.resize(4096, '\x5a');
  std::ofstream(database, std::ios::binary) << jet;

  testing::internal::CaptureStderr();
  store.emplace(dir.Path());
  const std::string standard_error = testing::internal::GetCapturedStderr();
  DoorlockRecordManager->AddRoom("000101", At(2008, 5, 1, 13, 30));
  const Strings log = globals.LogMessages();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("Access (Jet)"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(database), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "等待写入数据库: 发卡记录0条, 房间开始时间1个");
  EXPECT_NE(standard_error.find("'" + database + "' is an Access (Jet) database"),
            std::string::npos)
      << standard_error;

  EXPECT_FALSE(CreateDoorlockDatabase(database));
  testing::internal::CaptureStderr();
  store.reset();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadBytes(database), jet);
}

}  // namespace
