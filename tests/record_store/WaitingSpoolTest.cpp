// The waiting rows' spool: what goes in comes back, in order, whatever the texts hold, and
// a line cut short by a full disk or a crash costs that row only. Then the store: rows
// that wait when it stops are written after the next start.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
    store.AddIssueCardRecord(
        {"R1", "1", "000101", 1, 39569.5, 39569.5, 39570, false, "张三", 39569.6});
    store.AddIssueCardRecord(
        {"R2", "2", "000101", 1, 39569.5, 39569.5, 39570, true, "李四", 39569.7});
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

namespace {

// Files set aside next to the spool.
Strings KeptFiles(const std::string& folder) {
  Strings kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("WaitingRows.spool.", 0) == 0 && name.size() > 5 &&
        name.compare(name.size() - 5, 5, ".kept") == 0)
      kept.push_back(entry.path().string());
  }
  return kept;
}

// Only this program writes the spool: whatever else lies under its name is set aside, not
// followed, read, removed or written, and the store starts without waiting on it. Rows of
// a spool that fail a request's checks are kept aside too; its good rows are written.
TEST(WaitingSpoolTest, ASpoolTheServerDidNotWriteIsSetAsideAndNeverFollowedOrRemoved) {
  const std::string good = SpoolLine(Record("R1", "张三", 39569.5));
  struct Case {
    const char* name;
    std::function<void(const std::string& spool, const std::string& folder)> make;
    Strings written;  // RegisterIds in the database afterwards
  };
  std::vector<Case> cases = {
      {"a folder",
       [](const std::string& spool, const std::string&) {
         std::filesystem::create_directory(spool);
       },
       {}},
      {"lines that cannot be parsed",
       [&](const std::string& spool, const std::string&) {
         std::ofstream(spool, std::ios::binary) << "garbage\n" << good << "C\tshort\t.\n";
       },
       {"R1"}},
      {"invalid UTF-8",
       [&](const std::string& spool, const std::string&) {
         TCardRecord bad = Record("R2", "x", 39569.5);
         bad.GuestName = "\xff\xfe";
         std::ofstream(spool, std::ios::binary) << good << SpoolLine(bad);
       },
       {"R1"}},
      {"a 20 MiB field",
       [&](const std::string& spool, const std::string&) {
         TCardRecord big = Record("R2", std::string(20 << 20, 'x'), 39569.5);
         std::ofstream(spool, std::ios::binary) << SpoolLine(big) << good;
       },
       {"R1"}},
  };
#ifndef _WIN32
  cases.push_back({"a FIFO",
                   [](const std::string& spool, const std::string&) {
                     ASSERT_EQ(::mkfifo(spool.c_str(), 0600), 0);
                   },
                   {}});
  cases.push_back({"a link to another file",
                   [&](const std::string& spool, const std::string& folder) {
                     std::ofstream(folder + "/other.txt") << good;
                     std::filesystem::create_symlink(folder + "/other.txt", spool);
                   },
                   {}});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestGlobals globals(dir);
    const std::string database = dir.Path() + "/Client.mdb";
    const std::string spool = dir.Path() + "/WaitingRows.spool";
    ASSERT_TRUE(CreateDoorlockDatabase(database));
    c.make(spool, dir.Path());
    const std::string other = std::filesystem::exists(dir.Path() + "/other.txt")
                                  ? ReadBytes(dir.Path() + "/other.txt")
                                  : "";
    testing::internal::CaptureStderr();
    {
      TDoorlockRecordManager store;
      store.Open(std::make_unique<TSqliteSide>(database), dir.Path());
      EXPECT_TRUE(Eventually([&] { return store.Status().RowsWaiting() == 0; }));
      // A row refused now goes into a spool of the server's own.
      std::filesystem::rename(database, database + ".away");
      store.AddIssueCardRecord(
          {"R9", "9", "000101", 1, 39569.5, 39569.5, 39570, false, "G", 39569.7});
      EXPECT_EQ(ReadSpoolText(ReadBytes(spool)).rows.records.size(), 1u);
      std::filesystem::rename(database + ".away", database);
      EXPECT_TRUE(Eventually([&] { return store.Status().RowsWaiting() == 0; }));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const Strings kept = KeptFiles(dir.Path());
    ASSERT_EQ(kept.size(), 1u) << said;
    EXPECT_NE(said.find("was set aside as " + kept[0]), std::string::npos) << said;
    const Strings log = globals.LogMessages();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.find("was set aside as " + kept[0]) != std::string::npos;
    })) << testing::PrintToString(log);
    Strings ids = c.written;
    ids.push_back("R9");
    EXPECT_EQ(Rows(database, "select RegisterId from T_IssueCardRecord order by Id"), ids);
    if (!other.empty()) {
      EXPECT_EQ(ReadBytes(dir.Path() + "/other.txt"), other);
      EXPECT_TRUE(std::filesystem::is_symlink(kept[0]));
    }
  }
}

}  // namespace

#ifndef _WIN32
namespace {

// What TWaitingSpool::Load makes of an unreadable spool in `folder`: the problem it says,
// empty when none. Root reads every file, so as root the load runs in a child that has
// dropped to the user nobody.
std::string ProblemOfAnUnreadableSpool(const std::string& folder) {
  const std::string spool = folder + "/WaitingRows.spool";
  std::ofstream(spool) << SpoolLine(Record("R1", "a", 1));
  ::chmod(spool.c_str(), 0);
  if (::geteuid() != 0) {
    std::string problem;
    EXPECT_TRUE(TWaitingSpool(spool).Load(problem).records.empty());
    return problem;
  }
  ::chmod(folder.c_str(), 0777);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string problem = "could not become nobody";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) TWaitingSpool(spool).Load(problem);
    const ssize_t written = ::write(pipe_ends[1], problem.data(), problem.size());
    ::_exit(written == static_cast<ssize_t>(problem.size()) ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string problem;
  char chunk[512];
  for (ssize_t n; (n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) problem.append(chunk, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return problem;
}

// A spool another owner made unreadable is neither removed nor taken for empty: it is set
// aside, with the system's reason, for an administrator to look at.
TEST(WaitingSpoolTest, AnUnreadableSpoolIsSetAsideWithTheReasonNotRemoved) {
  TempDir dir;
  const std::string problem = ProblemOfAnUnreadableSpool(dir.Path());
  EXPECT_NE(problem.find("it cannot be read: Permission denied"), std::string::npos) << problem;
  const Strings kept = KeptFiles(dir.Path());
  ASSERT_EQ(kept.size(), 1u) << problem;
  EXPECT_NE(problem.find("was set aside as " + kept[0]), std::string::npos) << problem;
  ::chmod(kept[0].c_str(), 0600);
  EXPECT_EQ(ReadSpoolText(ReadBytes(kept[0])).rows.records.size(), 1u);
}

}  // namespace
#endif
