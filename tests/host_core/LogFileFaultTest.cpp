// The daily log on a disk that fails: lines are lost, never the caller's time, the
// failure is told once, and the log goes on whole once the disk is back. The faults are
// planned at the platform's file functions, so these run on both editions.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "host/LogFileUnit.h"
#include "platform/FaultInjection.h"
#include "platform/Files.h"
#include "tests/support/ScratchFolder.h"

namespace {

using korvel::platform::FileFault;
using korvel::platform::FileOperation;
using korvel::platform::PlanFault;

// The log's lines, stamps taken off; fails the test on a line without its stamp or its
// CR LF.
std::vector<std::string> Lines(const std::string& path) {
  std::string bytes;
  korvel::platform::ReadRegularFile(path, bytes);
  std::vector<std::string> lines;
  for (size_t begin = 0; begin < bytes.size();) {
    const size_t end = bytes.find("\r\n", begin);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << bytes.substr(begin);
      break;
    }
    const std::string line = bytes.substr(begin, end - begin);
    const bool stamped = line.size() >= 20 && line[4] == '-' && line[10] == ' ' &&
                         line[13] == ':' && line[19] == ' ';
    EXPECT_TRUE(stamped) << line;
    lines.push_back(stamped ? line.substr(20) : line);
    begin = end + 2;
  }
  return lines;
}

// A log in a scratch folder that keeps what its failure notice is told.
struct NoticedLog {
  NoticedLog() {
    log.SetFailureNotice([this](const std::string& where, const std::string& why) {
      notices.push_back(where + ": " + why);
    });
  }
  const korvel_test::ScratchFolder folder;
  TLogFile log{folder.Path() + "/20080315.LOG"};
  std::vector<std::string> notices;
};

TEST(LogFileFaultTest, LinesLostToTheDiskAreToldOnceAndTheLogGoesOnOnceItIsBack) {
  struct Case {
    const char* name;
    FileOperation operation;
    FileFault fault;
    int code;  // the POSIX reason the notice gives
  };
  const Case cases[] = {
      {"a full disk", FileOperation::kWrite, FileFault::kDiskFull, ENOSPC},
      {"an I/O error on a write", FileOperation::kWrite, FileFault::kIoError, EIO},
      {"a file that cannot be opened", FileOperation::kOpen, FileFault::kIoError, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoticedLog noticed;
    const korvel::platform::ScopedFaultPlan plan;
    // The file is opened by the first line, so a fault on opening meets the first.
    const bool written_before = c.operation != FileOperation::kOpen;
    if (written_before) noticed.log.WriteLog("before");
    PlanFault({c.operation, noticed.log.FileName, c.fault, 0, false, 0});
    noticed.log.WriteLog("lost");
    noticed.log.WriteLog("lost too");
    korvel::platform::ClearFaults();
    noticed.log.WriteLog("after");

    const std::vector<std::string> expected = written_before
                                                  ? std::vector<std::string>{"before", "after"}
                                                  : std::vector<std::string>{"after"};
    EXPECT_EQ(Lines(noticed.log.FileName), expected);
    ASSERT_EQ(noticed.notices.size(), 1u);
    EXPECT_EQ(noticed.notices[0].rfind(noticed.folder.Path() + ": ", 0), 0u) << noticed.notices[0];
#ifndef _WIN32
    EXPECT_EQ(noticed.notices[0],
              noticed.folder.Path() + ": " + std::generic_category().message(c.code));
#else
    (void)c.code;
#endif
  }
}

// A full disk takes the first part of a line; the next line, once there is room again,
// must not run on from it.
TEST(LogFileFaultTest, ALineCutShortByAFullDiskEndsBeforeTheNextLine) {
  NoticedLog noticed;
  const korvel::platform::ScopedFaultPlan plan;
  constexpr size_t kStamp = 20;  // "yyyy-mm-dd hh:nn:ss "
  PlanFault(
      {FileOperation::kWrite, noticed.log.FileName, FileFault::kDiskFull, 1, true, kStamp + 5});
  noticed.log.WriteLog("first");
  noticed.log.WriteLog("second, cut short");
  noticed.log.WriteLog("third");
  EXPECT_EQ(Lines(noticed.log.FileName), (std::vector<std::string>{"first", "secon", "third"}));
  EXPECT_EQ(noticed.notices.size(), 1u);
}

}  // namespace
