// The record store over a database that stops answering (a hung server, not a refusing
// one) and over a long replay: no request waits on either, each row is written exactly
// once whatever the call given up on did, and the store says once that the database does
// not answer. The side is a fake of the test's own, held at a gate, so that "still
// running" is a fact of the test and not a matter of timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/WaitingSpool.h"
#include "record_store/StoreTestSupport.h"

namespace {

using korvel_test::TempDir;
using store_test::Eventually;
using store_test::TestGlobals;
using Strings = std::vector<std::string>;

// A database in memory whose calls wait at a gate while it is closed.
class GatedSide : public TDatabaseSide {
 public:
  void CloseGate() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  // Notifies under the lock: a call let through may free the side as soon as it is out.
  void OpenGate() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // True once `calls` calls wait at the closed gate.
  bool Waiting(int calls) {
    std::lock_guard lock(mutex_);
    return waiting_ >= calls;
  }
  Strings RegisterIds() {
    std::lock_guard lock(mutex_);
    Strings ids;
    for (const TCardRecord& r : records_) ids.push_back(r.RegisterId);
    return ids;
  }
  // How often InsertCardRecordOnce found its row there already.
  int Skipped() {
    std::lock_guard lock(mutex_);
    return skipped_;
  }

  void Open() override { Pass(); }
  TDateTime SelectRoomStart(const std::string&) override { return Pass(), 0; }
  long UpdateRoomStart(const std::string&, TDateTime) override { return Pass(), 1; }
  void InsertRoom(const std::string&, TDateTime) override { Pass(); }
  void InsertCardRecord(const TCardRecord& record) override {
    Pass();
    std::lock_guard lock(mutex_);
    records_.push_back(record);
  }
  bool InsertCardRecordOnce(const TCardRecord& record) override {
    Pass();
    std::lock_guard lock(mutex_);
    if (std::any_of(records_.begin(), records_.end(),
                    [&](const TCardRecord& r) { return r.RegisterId == record.RegisterId; })) {
      ++skipped_;
      return false;
    }
    records_.push_back(record);
    return true;
  }

 private:
  void Pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.wait(lock, [this] { return open_; });
    --waiting_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int waiting_ = 0;
  int skipped_ = 0;
  std::vector<TCardRecord> records_;
};

class HungDatabaseTest : public ::testing::Test {
 protected:
  void OpenStore(const std::string& folder = "") {
    auto owned = std::make_unique<GatedSide>();
    side = owned.get();
    store = std::make_unique<TDoorlockRecordManager>();
    store->Open(std::move(owned), folder);
  }
  void AddRecord(const std::string& id) {
    store->AddIssueCardRecord({id, "1", "000101", 1, 39569.5, 39569.5, 39570, false, "G", 39569.6});
  }
  size_t TimesLogged(const std::string& prefix) {
    const Strings log = globals.LogMessages();
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.rfind(prefix, 0) == 0;
    }));
  }

  TempDir dir;
  TestGlobals globals{dir};
  GatedSide* side = nullptr;
  std::unique_ptr<TDoorlockRecordManager> store;
};

// The first call meets the hung database and is given up; the rows after it do not even
// try. The insert given up on goes through once the database answers again, and the
// waiting copy of that row is then found there and not written a second time.
TEST_F(HungDatabaseTest, RequestsGoOnWhileTheDatabaseHangsAndEachRowIsWrittenOnce) {
  OpenStore();
  side->CloseGate();
  AddRecord("R1");  // its insert hangs, given up on after about a second
  EXPECT_EQ(store->GetLastCheckInTime("000101"), 0);
  store->UpdateLastCheckInTime("000101", 39569.5);
  AddRecord("R2");
  EXPECT_TRUE(side->Waiting(1));
  EXPECT_EQ(TimesLogged("数据库无应答"), 1u) << testing::PrintToString(globals.LogMessages());
  const TRecordStoreStatus hung = store->Status();
  EXPECT_EQ(hung.RowsWaiting(), 3u);
  EXPECT_FALSE(hung.database_takes_writes);
  EXPECT_EQ(store->GetLastCheckInTime("000101"), 39569.5);

  side->OpenGate();
  EXPECT_TRUE(Eventually([&] { return store->Status().RowsWaiting() == 0; }));
  EXPECT_EQ(side->RegisterIds(), (Strings{"R1", "R2"}));
  EXPECT_EQ(side->Skipped(), 1);
  EXPECT_TRUE(store->Status().database_takes_writes);
  const Strings log = globals.LogOnceWaitingRowsAreWritten();
  EXPECT_EQ(TimesLogged("已在数据库中的等待记录1条"), 1u) << testing::PrintToString(log);
}

// A replay that the database holds up holds no request up: new rows join the waiting
// ones at once, and all are written, in order, once it goes on.
TEST_F(HungDatabaseTest, ARequestDuringAReplayJoinsTheWaitingRowsWithoutWaiting) {
  {
    TWaitingSpool spool(dir.Path() + "/WaitingRows.spool");
    std::string error;
    for (int i = 0; i < 100; ++i) {
      TCardRecord record;
      record.RegisterId = "S" + std::to_string(i);
      record.CardNo = "1";
      ASSERT_TRUE(spool.AppendRecord(record, error)) << error;
    }
  }
  OpenStore(dir.Path());
  side->CloseGate();
  // The retry's batch waits at the gate; the request does not.
  EXPECT_TRUE(Eventually([&] { return side->Waiting(1); }));
  AddRecord("R1");
  EXPECT_EQ(store->Status().RowsWaiting(), 101u);
  EXPECT_EQ(store->Status().rows_spooled, 101u);

  side->OpenGate();
  EXPECT_TRUE(Eventually([&] { return store->Status().RowsWaiting() == 0; }));
  const Strings ids = side->RegisterIds();
  ASSERT_EQ(ids.size(), 101u);
  EXPECT_EQ(ids.front(), "S0");
  EXPECT_EQ(ids.back(), "R1");
  EXPECT_TRUE(
      Eventually([&] { return !std::filesystem::exists(dir.Path() + "/WaitingRows.spool"); }));
}

}  // namespace

namespace {

// A stop while the database holds a replay up does not wait for it: the store says what
// the spool keeps and goes, leaving the call to the end of the process.
TEST_F(HungDatabaseTest, AStopDuringAHeldUpReplayGoesAndSaysWhatTheSpoolKeeps) {
  {
    TWaitingSpool spool(dir.Path() + "/WaitingRows.spool");
    std::string error;
    TCardRecord record;
    record.RegisterId = "S0";
    record.CardNo = "1";
    ASSERT_TRUE(spool.AppendRecord(record, error)) << error;
  }
  OpenStore(dir.Path());
  side->CloseGate();
  EXPECT_TRUE(Eventually([&] { return side->Waiting(1); }));
  testing::internal::CaptureStderr();
  store.reset();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("下次启动时写入: 发卡记录1条"), std::string::npos) << said;
  EXPECT_EQ(
      ReadSpoolText(korvel_test::ReadBytes(dir.Path() + "/WaitingRows.spool")).rows.records.size(),
      1u);
  // The call that waits at the gate holds the side; it may finish now, and free it.
  side->OpenGate();
}

}  // namespace
