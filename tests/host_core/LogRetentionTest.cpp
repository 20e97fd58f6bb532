// Which daily logs LogKeepDays removes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/DateTime.h"
#include "host/LogRetention.h"
#include "tests/support/PmsLoopback.h"

namespace {

namespace fs = std::filesystem;

// Collects bare file names, so the comparison with each case's set ignores the temporary folder's
// path and the order the directory lists entries in.
std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

TEST(LogRetentionTest, RemovesDailyLogsOlderThanTheDaysKeptAndNothingElse) {
  // Thirty seconds past midnight on the 15th: with two days kept, the 15th and 14th stay and the
  // 13th goes, so whole dates decide and not hours.
  const TDateTime now = *korvel::EncodeDateTime({2008, 3, 15, 0, 0, 30});
  struct Case {
    int keep_days;
    std::set<std::string> left;
  };
  // Zero keeps everything. Otherwise only eight-digit names with a real date and a .LOG extension,
  // in either case, are removed, so 20080230, 2008031, notes and the .bak stay in every case.
  const Case cases[] = {
      {0,
       {"20080315.LOG", "20080314.LOG", "20080313.log", "20070101.LOG", "20080230.LOG",
        "2008031.LOG", "notes.LOG", "20080101.LOG.bak"}},
      {2,
       {"20080315.LOG", "20080314.LOG", "20080230.LOG", "2008031.LOG", "notes.LOG",
        "20080101.LOG.bak"}},
      // The run's own log stays, however old its day.
      {1,
       {"20080315.LOG", "20070101.LOG", "20080230.LOG", "2008031.LOG", "notes.LOG",
        "20080101.LOG.bak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep_days);
    korvel_test::TempDir dir;
    for (const char* name : {"20080315.LOG", "20080314.LOG", "20080313.log", "20070101.LOG",
                             "20080230.LOG", "2008031.LOG", "notes.LOG", "20080101.LOG.bak"})
      std::ofstream(dir.Path() + "/" + name) << "x";
    // With one day kept the 2007 log would go, so naming it as the run's current log shows that
    // the current one is spared.
    const std::string current = dir.Path() + (c.keep_days == 1 ? "/20070101.LOG" : "/20080315.LOG");
    const std::vector<std::string> removed = RemoveOldLogs(dir.Path(), c.keep_days, now, current);
    EXPECT_EQ(Files(dir.Path()), c.left);
    // Every removed file is reported: with two days kept, 8 created minus 6 left gives 2.
    EXPECT_EQ(removed.size(), 8 - c.left.size());
  }
}

}  // namespace
