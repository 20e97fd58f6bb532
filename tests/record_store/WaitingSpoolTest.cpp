// The waiting rows' spool: what goes in comes back, in order, whatever the texts hold, and
// a line cut short by a full disk or a crash costs that row only. Then the store: rows
// that wait when it stops are written after the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/WaitingSpool.h"
#include "record_store/StoreTestSupport.h"

namespace {

using korvel_test::ReadBytes;
using korvel_test::TempDir;
using store_test::Eventually;
using store_test::Rows;
using store_test::TestGlobals;
using Strings = std::vector<std::string>;

TCardRecord Record(const std::string& register_id, const std::string& guest, TDateTime when) {
  return {register_id, "110803151430", "000101", 1,     when + 0.25,
          when + 0.5,  when + 2.125,   true,     guest, when + 1.0 / 3};
}

bool Same(const TCardRecord& a, const TCardRecord& b) {
  return a.RegisterId == b.RegisterId && a.CardNo == b.CardNo && a.RoomNo == b.RoomNo &&
         a.CardType == b.CardType && a.LastCheckInTime == b.LastCheckInTime &&
         a.CheckInTime == b.CheckInTime && a.CheckOutTime == b.CheckOutTime &&
         a.IsCopy == b.IsCopy && a.GuestName == b.GuestName && a.OpratingTime == b.OpratingTime;
}

TEST(WaitingSpoolTest, RowsComeBackInOrderWhateverTheirTextsHold) {
  TempDir dir;
  TWaitingSpool spool(dir.Path() + "/WaitingRows.spool");
  const TCardRecord records[] = {
      Record("R1", "张三", 39569.123456789),
      Record("tab\there", "line\nbreak\r\nand \\ backslash", 40000),
      Record("", "", 0),
  };
  std::string error;
  ASSERT_TRUE(spool.AppendStart("01\t02", 39569.5, error)) << error;
  for (const TCardRecord& record : records) ASSERT_TRUE(spool.AppendRecord(record, error));
  ASSERT_TRUE(spool.AppendStart("01\t02", 39570.25, error));

  // A new spool object, as at the next start.
  const TWaitingRows rows = ReadSpoolText(ReadBytes(spool.Path())).rows;
  EXPECT_EQ(rows.starts, (std::map<std::string, TDateTime>{{"01\t02", 39570.25}}));
  ASSERT_EQ(rows.records.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Same(rows.records[i], records[i])) << i;
}

TEST(WaitingSpoolTest, ALineCutShortCostsThatRowOnly) {
  TempDir dir;
  const std::string path = dir.Path() + "/WaitingRows.spool";
  TWaitingSpool spool(path);
  std::string error;
  ASSERT_TRUE(spool.AppendRecord(Record("R1", "a", 1), error));
  // The disk filled in the middle of the next row.
  const std::string whole = ReadBytes(path);
  std::ofstream(path, std::ios::app | std::ios::binary) << whole.substr(0, whole.size() / 2);
  TWaitingSpool after_restart(path);
  ASSERT_TRUE(after_restart.AppendRecord(Record("R3", "c", 3), error));

  const TSpoolText text = ReadSpoolText(ReadBytes(path));
  ASSERT_EQ(text.rows.records.size(), 2u);
  EXPECT_EQ(text.rows.records[0].RegisterId, "R1");
  EXPECT_EQ(text.rows.records[1].RegisterId, "R3");
  // The cut line is kept for the file set aside, not dropped.
  EXPECT_EQ(text.rejected.size(), 1u);

  ASSERT_TRUE(after_restart.Rewrite({}, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WaitingSpoolTest, RowsWaitingAtAStopAreWrittenAfterTheNextStart) {
  TempDir dir;
  TestGlobals globals(dir);
  const std::string database = dir.Path() + "/Client.mdb";
  ASSERT_TRUE(CreateDoorlockDatabase(database));
  std::filesystem::rename(database, database + ".away");
  {
    TDoorlockRecordManager store;
    EXPECT_THROW(store.Open(std::make_unique<TSqliteSide>(database), dir.Path()), TDatabaseError);
    store.UpdateLastCheckInTime("000101", 39569.5);
    store.AddIssueCardRecord("R1", "1", "000101", 1, 39569.5, 39569.5, 39570, false, "张三",
                             39569.6);
    store.AddIssueCardRecord("R2", "2", "000101", 1, 39569.5, 39569.5, 39570, true, "李四",
                             39569.7);
    testing::internal::CaptureStderr();
  }
  const std::string standard_error = testing::internal::GetCapturedStderr();
  EXPECT_NE(standard_error.find("下次启动时写入: 发卡记录2条, 房间开始时间1个"), std::string::npos)
      << standard_error;

  std::filesystem::rename(database + ".away", database);
  TDoorlockRecordManager store;
  store.Open(std::make_unique<TSqliteSide>(database), dir.Path());
  EXPECT_EQ(store.GetLastCheckInTime("000101"), 39569.5);
  EXPECT_TRUE(Eventually([&] {
    return Rows(database, "select RegisterId, GuestName from T_IssueCardRecord order by Id") ==
           Strings{"R1|张三", "R2|李四"};
  }));
  EXPECT_EQ(Rows(database, "select RoomNo from T_Room"), Strings{"000101"});
  EXPECT_TRUE(
      Eventually([&] { return !std::filesystem::exists(dir.Path() + "/WaitingRows.spool"); }));
}

}  // namespace
