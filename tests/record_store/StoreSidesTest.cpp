// The record store's behaviour on each database side: SQLite itself, the SQLite ODBC
// driver, and a PostgreSQL server through its ODBC driver. The same cases, the same
// expectations; only a database's own refusal message differs between sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <thread>

#include "common/DateTime.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/WaitingSpool.h"
#include "record_store/StoreTestSupport.h"
#include "record_store/TestDatabases.h"

namespace {

using korvel_test::TempDir;
using store_test::At;
using store_test::Eventually;
using store_test::Strings;
using store_test::TestGlobals;

// Another desk's server on the same database: it adds the room between this store's
// update, which found no row, and its insert.
class AnotherDeskAddsTheRoomFirst : public TDatabaseSide {
 public:
  AnotherDeskAddsTheRoomFirst(std::unique_ptr<TDatabaseSide> side,
                              std::unique_ptr<TDatabaseSide> other_desk)
      : side_(std::move(side)), other_desk_(std::move(other_desk)) {}
  void Open() override { side_->Open(); }
  TDateTime SelectRoomStart(const std::string& room) override {
    return side_->SelectRoomStart(room);
  }
  long UpdateRoomStart(const std::string& room, TDateTime start) override {
    return side_->UpdateRoomStart(room, start);
  }
  void InsertRoom(const std::string& room, TDateTime start) override {
    other_desk_->InsertRoom(room, At(2008, 5, 1, 8, 0));
    side_->InsertRoom(room, start);
  }
  void InsertCardRecord(const TCardRecord& record) override { side_->InsertCardRecord(record); }
  bool InsertCardRecordOnce(const TCardRecord& record) override {
    return side_->InsertCardRecordOnce(record);
  }

 private:
  std::unique_ptr<TDatabaseSide> side_, other_desk_;
};

class StoreSidesTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    try {
      database = store_test::MakeTestDatabase(GetParam());
    } catch (const std::exception& e) {
      FAIL() << "cannot make the " << GetParam() << " database: " << e.what();
    }
    OpenStore(database->MakeSide());
  }

  void OpenStore(std::unique_ptr<TDatabaseSide> side) {
    store = std::make_unique<TDoorlockRecordManager>();
    store->Open(std::move(side));
  }

  Strings RoomRows() { return database->Rows("select RoomNo, LastCheckInTime from T_Room"); }
  Strings RecordIds() {
    return database->Rows("select RegisterId from T_IssueCardRecord order by OpratingTime");
  }
  // A card record whose OpratingTime orders it by `n`.
  void AddRecord(int n) {
    const TDateTime start = At(2008, 5, 1, 13, 30);
    store->AddIssueCardRecord({"R" + std::to_string(n), "1", "000101", 1, start, start, start,
                               false, "G", At(2008, 5, 1, 14, n)});
  }

  TempDir dir;
  TestGlobals globals{dir};
  std::unique_ptr<store_test::TestDatabase> database;
  std::unique_ptr<TDoorlockRecordManager> store;
};

TEST_P(StoreSidesTest, LookUpGivesZeroForNoRowAndForNullTime) {
  database->Rows("insert into T_Room(RoomNo, LastCheckInTime) values('000102', null)");
  EXPECT_EQ(store->GetLastCheckInTime("000101"), 0);
  EXPECT_EQ(store->GetLastCheckInTime("000102"), 0);
  EXPECT_EQ(globals.LogMessages(), Strings{});
}

TEST_P(StoreSidesTest, TimesComeBackToTheMillisecond) {
  const TDateTime start = At(2008, 5, 1, 13, 30, 0, 123);
  store->AddRoom("000101", start);
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-01 13:30:00.123"});
  EXPECT_EQ(store->GetLastCheckInTime("000101"), start);
}

TEST_P(StoreSidesTest, UpdateAddsAnUnknownRoomOnceAndReplacesAKnownTime) {
  store->UpdateLastCheckInTime("000101", At(2008, 5, 1, 13, 30));
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-01 13:30:00.000"});
  EXPECT_EQ(globals.LogMessages(), Strings{"新建房间000101"});

  store->UpdateLastCheckInTime("000101", At(2008, 5, 2, 9, 0));
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-02 09:00:00.000"});
  EXPECT_EQ(globals.LogMessages(), Strings{"新建房间000101"});
}

TEST_P(StoreSidesTest, SimultaneousUpdatesOfANewRoomAddItOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back(
        [this, i] { store->UpdateLastCheckInTime("000101", At(2008, 5, 1, 13, i)); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(RoomRows().size(), 1u);
  EXPECT_EQ(globals.LogMessages(), Strings{"新建房间000101"});
}

// With RoomNo unique, two desks cutting first cards for one room at once leave one row
// holding the later start.
TEST_P(StoreSidesTest, InsertRefusedBecauseAnotherDeskAddedTheRoomBecomesTheUpdate) {
  OpenStore(
      std::make_unique<AnotherDeskAddsTheRoomFirst>(database->MakeSide(), database->MakeSide()));
  store->UpdateLastCheckInTime("000101", At(2008, 5, 2, 9, 0));
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-02 09:00:00.000"});
  EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 2, 9, 0));
}

// Two desks on one database cut the first cards of the same new rooms at once, with
// starts a minute apart, now one desk later, now the other: each room keeps the later.
TEST_P(StoreSidesTest, TwoDesksWritingTheFirstStartOfARoomKeepTheLaterOne) {
  constexpr int kRooms = 40;
  TDoorlockRecordManager other_desk;
  other_desk.Open(database->MakeSide());
  const auto start = [](int room, bool later) { return At(2008, 5, 1, 13, 30 + later, room); };
  const auto write = [&](TDoorlockRecordManager& desk, bool first_desk) {
    for (int room = 0; room < kRooms; ++room)
      desk.UpdateLastCheckInTime("R" + std::to_string(room),
                                 start(room, (room % 2 == 0) == first_desk));
  };
  std::thread first([&] { write(*store, true); });
  write(other_desk, false);
  first.join();
  Strings expected;
  for (int room = 0; room < kRooms; ++room)
    expected.push_back("R" + std::to_string(room) + "|" +
                       korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", start(room, true)));
  std::sort(expected.begin(), expected.end());
  Strings rooms = RoomRows();
  std::sort(rooms.begin(), rooms.end());
  EXPECT_EQ(rooms, expected) << testing::PrintToString(globals.LogMessages());
  // A start earlier than the room's is not written over it.
  store->UpdateLastCheckInTime("R0", start(0, false));
  EXPECT_EQ(store->GetLastCheckInTime("R0"), start(0, true));
}

// A card record the database already holds with every one of its values, times to the
// millisecond, is not written again when the spool replays it after a crash that came
// between the insert and the spool's rewrite.
TEST_P(StoreSidesTest, ARowTheSpoolReplaysThatTheDatabaseHoldsIsNotWrittenTwice) {
  TCardRecord written{"R1",
                      "110803151430",
                      "000101",
                      1,
                      At(2008, 5, 1, 13, 30, 0, 1),
                      At(2008, 5, 1, 14, 0),
                      At(2008, 5, 3, 13, 0),
                      true,
                      "张三",
                      At(2008, 5, 1, 14, 5, 6, 789)};
  store->AddIssueCardRecord(written);
  TCardRecord next = written;
  next.OpratingTime += 1.0 / 86400000;  // a millisecond later: another card
  {
    TWaitingSpool spool(dir.Path() + "/WaitingRows.spool");
    std::string error;
    ASSERT_TRUE(spool.AppendRecord(written, error)) << error;
    ASSERT_TRUE(spool.AppendRecord(next, error)) << error;
    ASSERT_TRUE(spool.AppendStart("000101", At(2008, 5, 1, 13, 30), error)) << error;
  }
  store.reset();
  store = std::make_unique<TDoorlockRecordManager>();
  store->Open(database->MakeSide(), dir.Path());
  EXPECT_TRUE(Eventually([&] { return store->Status().RowsWaiting() == 0; }));
  EXPECT_EQ(RecordIds(), (Strings{"R1", "R1"}));
  const Strings log = globals.LogOnceWaitingRowsAreWritten();
  EXPECT_NE(std::find(log.begin(), log.end(), "已在数据库中的等待记录1条, 未再写入"), log.end())
      << testing::PrintToString(log);
}

TEST_P(StoreSidesTest, SecondAddRoomForAKeyIsRefusedAndLogged) {
  store->AddRoom("000101", At(2008, 5, 1, 13, 30));
  store->AddRoom("000101", At(2008, 5, 2, 9, 0));
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-01 13:30:00.000"});
  const Strings log = globals.LogMessages();
  ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
  EXPECT_EQ(log[0], "新建房间000101");
  EXPECT_FALSE(log[1].empty());
  // Refused for itself, the row does not wait.
  EXPECT_EQ(log[1].find("等待"), std::string::npos) << log[1];
}

// Rows written in one transaction, one of them refused for itself (its room is there
// already): every other row is kept, also where the driver undoes the whole transaction
// when a statement fails.
TEST_P(StoreSidesTest, ABatchKeepsEveryRowButTheOneRefusedForItself) {
  const std::unique_ptr<TDatabaseSide> side = database->MakeSide();
  side->Open();
  const TDateTime start = At(2008, 5, 1, 13, 30);
  bool refused = false;
  side->RunBatch([&] {
    side->InsertRoom("000101", start);
    try {
      side->InsertRoom("000101", start);
    } catch (const TDatabaseError& e) {
      refused = e.RowRefused();
    }
    side->InsertCardRecord({"R1", "1", "000101", 1, start, start, start, false, "G", start});
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-01 13:30:00.000"});
  EXPECT_EQ(RecordIds(), Strings{"R1"});
}

TEST_P(StoreSidesTest, RoomKeysMatchExactlyAsTyped) {
  store->AddRoom("01'02", At(2008, 5, 1, 13, 30));
  store->AddRoom("0102", At(2008, 5, 2, 9, 0));
  EXPECT_EQ(store->GetLastCheckInTime("01'02"), At(2008, 5, 1, 13, 30));
  EXPECT_EQ(store->GetLastCheckInTime("0102"), At(2008, 5, 2, 9, 0));
  EXPECT_EQ(store->GetLastCheckInTime("01''02"), 0);
  EXPECT_EQ(store->GetLastCheckInTime("01' or '1'='1"), 0);
}

TEST_P(StoreSidesTest, CardRecordKeepsEveryValue) {
  store->AddIssueCardRecord({"R1", "-1", "000101", 1, At(2008, 5, 1, 13, 30), At(2008, 5, 1, 14, 0),
                             At(2008, 5, 3, 13, 0), true, "张三", At(2008, 5, 1, 14, 5, 6, 789)});
  EXPECT_EQ(database->Rows("select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
                           "CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime "
                           "from T_IssueCardRecord"),
            Strings{"R1|-1|000101|1|2008-05-01 13:30:00.000|2008-05-01 14:00:00.000|"
                    "2008-05-03 13:00:00.000|1|张三|2008-05-01 14:05:06.789"});
  EXPECT_EQ(globals.LogMessages(), Strings{});
}

// A missing table is the database's state, not the row's fault: the start waits, the
// look-up sees it, and it is written once the table is back, without a further request.
TEST_P(StoreSidesTest, MissingTableKeepsTheStartWaitingUntilTheTableIsBack) {
  database->Rows("drop table T_Room");
  EXPECT_EQ(store->GetLastCheckInTime("000101"), 0);
  store->UpdateLastCheckInTime("000101", At(2008, 5, 1, 13, 30));
  EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 1, 13, 30));
  Strings log = globals.LogMessages();
  ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
  EXPECT_EQ(log[1], "等待写入数据库: 发卡记录0条, 房间开始时间1个");

  database->RecreateRoomTable();
  EXPECT_TRUE(Eventually([&] { return RoomRows() == Strings{"000101|2008-05-01 13:30:00.000"}; }))
      << testing::PrintToString(RoomRows());
  // The retry logs once it has written every waiting row.
  EXPECT_TRUE(Eventually([&] {
    log = globals.LogMessages();
    return Strings(log.end() - 2, log.end()) ==
           Strings{"新建房间000101", "等待的记录已写入数据库: 发卡记录0条, 房间开始时间1个"};
  })) << testing::PrintToString(log);
}

// Rows refused while the database is away wait in order, the look-up sees the waiting
// start, the log says once that rows wait, and all are written once it is back, by the
// store's own retry.
TEST_P(StoreSidesTest, RowsRefusedDuringAnOutageAreWrittenInOrderOnceItEnds) {
  AddRecord(1);
  {
    const auto outage = database->Outage();
    AddRecord(2);
    store->UpdateLastCheckInTime("000101", At(2008, 5, 2, 9, 0));
    AddRecord(3);
    store->AddRoom("000102", At(2008, 5, 2, 10, 0));
    EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 2, 9, 0));
    EXPECT_EQ(store->GetLastCheckInTime("000102"), At(2008, 5, 2, 10, 0));
    const Strings log = globals.LogMessages();
    ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
    EXPECT_EQ(log[1], "等待写入数据库: 发卡记录1条, 房间开始时间0个");
  }
  AddRecord(4);
  EXPECT_TRUE(Eventually([&] { return RecordIds().size() == 4; }));
  EXPECT_EQ(RecordIds(), (Strings{"R1", "R2", "R3", "R4"}));
  EXPECT_EQ(RoomRows().size(), 2u);
  EXPECT_EQ(store->GetLastCheckInTime("000101"), At(2008, 5, 2, 9, 0));
  EXPECT_EQ(store->GetLastCheckInTime("000102"), At(2008, 5, 2, 10, 0));
  // R4 joined the waiting rows, or came after them once the retry had written them; the
  // retry logs once it has written every waiting row.
  globals.LogOnceWaitingRowsAreWritten();
}

// A server that hangs (stopped with SIGSTOP: connections stay open, nothing answers, no
// time-out of the driver's fires) costs the calls of one IssueCard one wait of about a
// second, said once in the log; the next IssueCard does not wait at all. The rows wait and
// are written once each when the server goes on.
TEST_P(StoreSidesTest, AHungServerHoldsAnIssueCardUpOnceAndItsRowsWaitUntilItAnswers) {
  if (GetParam().rfind("postgresql", 0) != 0) GTEST_SKIP() << "only a database server can hang";
  AddRecord(1);
  const auto issue_card = [&](int n) {
    const auto begin = std::chrono::steady_clock::now();
    store->GetLastCheckInTime("000101");
    store->UpdateLastCheckInTime("000101", At(2008, 5, 1, 13, n));
    AddRecord(n);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 begin)
        .count();
  };
  store_test::Postgres::Cluster().SignalAll(SIGSTOP);
  const long first = issue_card(2);
  const long second = issue_card(3);
  RecordProperty("first_issue_card_ms", static_cast<int>(first));
  RecordProperty("second_issue_card_ms", static_cast<int>(second));
  std::cout << "store calls of an IssueCard while the server hangs: " << first << " ms, then "
            << second << " ms" << std::endl;
  const Strings log = globals.LogMessages();
  EXPECT_EQ(
      std::count_if(log.begin(), log.end(),
                    [](const std::string& line) { return line.rfind("数据库无应答", 0) == 0; }),
      1)
      << testing::PrintToString(log);
  EXPECT_EQ(store->Status().RowsWaiting(), 3u);
  EXPECT_FALSE(store->Status().database_takes_writes);

  store_test::Postgres::Cluster().SignalAll(SIGCONT);
  EXPECT_TRUE(Eventually([&] { return store->Status().RowsWaiting() == 0; }));
  EXPECT_EQ(RecordIds(), (Strings{"R1", "R2", "R3"}));
  EXPECT_EQ(RoomRows(), Strings{"000101|2008-05-01 13:03:00.000"});
}

TEST_P(StoreSidesTest, StopWithRowsStillRefusedSaysHowManyAreLost) {
  const auto outage = database->Outage();
  AddRecord(1);
  AddRecord(2);
  testing::internal::CaptureStderr();
  store.reset();
  const std::string standard_error = testing::internal::GetCapturedStderr();
  const std::string lost = "未能写入数据库, 已丢失: 发卡记录2条, 房间开始时间0个";
  EXPECT_EQ(globals.LogMessages().back(), lost);
  EXPECT_NE(standard_error.find(lost), std::string::npos) << standard_error;
}

INSTANTIATE_TEST_SUITE_P(Sides, StoreSidesTest,
                         testing::Values("sqlite", "sqlite_odbc", "postgresql",
                                         "postgresql_undoing_whole_transactions"),
                         [](const testing::TestParamInfo<std::string>& side) {
                           return side.param;
                         });

}  // namespace
