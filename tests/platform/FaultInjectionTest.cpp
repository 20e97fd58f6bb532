// The file functions meet the faults a test plans as they meet the system's: the same
// failure, the same reason, and nothing of the old state lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FaultInjection.h"
#include "platform/Files.h"
#include "platform/Utf8Path.h"
#include "tests/support/ScratchFolder.h"

namespace {

using korvel::platform::AppendFile;
using korvel::platform::FileFault;
using korvel::platform::FileOperation;
using korvel::platform::PlanFault;
using korvel::platform::ReplaceFileDurably;

// Marks the test failed, without stopping it, when the file cannot be read, and returns whatever
// bytes were read.
std::string Read(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(korvel::platform::ReadRegularFile(path, bytes)) << path;
  return bytes;
}

// The system's reason for a fault, where the test knows its text.
void ExpectReason(const std::string& error, FileFault fault) {
  EXPECT_FALSE(error.empty());
#ifndef _WIN32
  // A planned fault must read as the real one: disk full as the system's ENOSPC text, any other
  // fault as EIO's. On Windows only a non-empty reason is checked.
  const int code = fault == FileFault::kDiskFull ? ENOSPC : EIO;
  EXPECT_EQ(error, std::generic_category().message(code));
#else
  (void)fault;
#endif
}

TEST(FaultInjectionTest, ReplaceFileDurablyFailsAtEachStepAndKeepsTheOldFile) {
  const korvel_test::ScratchFolder folder;
  const std::string path = folder.Path() + "/Option.ini";
  std::string error;
  ASSERT_TRUE(ReplaceFileDurably(path, "old", error)) << error;
  struct Case {
    const char* name;
    FileOperation operation;
    FileFault fault;
    size_t bytes_through;
  };
  // Whichever step fails, the write case included, the old file must read back whole afterwards.
  const Case cases[] = {
      {"the new file cannot be made", FileOperation::kOpen, FileFault::kIoError, 0},
      {"the disk fills while it is written", FileOperation::kWrite, FileFault::kDiskFull, 2},
      {"it cannot be flushed", FileOperation::kFlush, FileFault::kIoError, 0},
      {"it cannot be put in place", FileOperation::kReplace, FileFault::kIoError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const korvel::platform::ScopedFaultPlan plan;
    PlanFault({c.operation, path, c.fault, 0, false, c.bytes_through});
    // FaultsMet must rise past this count, showing the failure came from the planned fault and not
    // from something else on the way.
    const int met = korvel::platform::FaultsMet();
    error.clear();
    EXPECT_FALSE(ReplaceFileDurably(path, "new", error));
    EXPECT_GT(korvel::platform::FaultsMet(), met);
    ExpectReason(error, c.fault);
    EXPECT_EQ(Read(path), "old");
    // No .new file is left behind at any step.
    EXPECT_FALSE(std::filesystem::exists(korvel::platform::PathOf(path + ".new")));
  }
  // With the plans gone, the same replacement succeeds.
  ASSERT_TRUE(ReplaceFileDurably(path, "new", error)) << error;
  EXPECT_EQ(Read(path), "new");
}

// A full disk takes what fits of a write and refuses the rest; once space is back the
// next write goes in whole after it.
TEST(FaultInjectionTest, AppendFileMeetsAFullDiskAfterItsSuccessesAndAFailedFlush) {
  const korvel_test::ScratchFolder folder;
  const std::string path = folder.Path() + "/test.LOG";
  const korvel::platform::ScopedFaultPlan plan;
  // The first append goes through and the second stops after 3 bytes, so only sec of second lands;
  // the next append goes in whole after it, giving first, sec, third.
  PlanFault({FileOperation::kWrite, path, FileFault::kDiskFull, 1, true, 3});
  // The flush fault is met once here: the first Flush fails and the next succeeds.
  PlanFault({FileOperation::kFlush, path, FileFault::kIoError, 0, true, 0});
  AppendFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  EXPECT_TRUE(file.Append("first\n", error)) << error;
  size_t written = 0;
  EXPECT_FALSE(file.Append("second\n", error, &written));
  EXPECT_EQ(written, 3u);
  ExpectReason(error, FileFault::kDiskFull);
  EXPECT_TRUE(file.Append("third\n", error, &written)) << error;
  EXPECT_EQ(written, 6u);
  error.clear();
  EXPECT_FALSE(file.Flush(error));
  ExpectReason(error, FileFault::kIoError);
  EXPECT_TRUE(file.Flush(error)) << error;
  file.Close();
  EXPECT_EQ(Read(path), "first\nsecthird\n");
}

// A fault planned for a folder reaches every file under it and nothing beside it.
TEST(FaultInjectionTest, AFaultOnAFolderCoversItsFilesOnlyUntilCleared) {
  const korvel_test::ScratchFolder folder;
  const std::string full = folder.Path() + "/full";
  for (const std::string& name : {full, full + "-not", folder.Path() + "/other"})
    std::filesystem::create_directory(korvel::platform::PathOf(name));
  const korvel::platform::ScopedFaultPlan plan;
  PlanFault({FileOperation::kOpen, full, FileFault::kDiskFull, 0, false, 0});
  AppendFile file;
  std::string error;
  EXPECT_FALSE(file.Open(full + "/a.LOG", error));
  ExpectReason(error, FileFault::kDiskFull);
  // The path spelled with /./ is still under the folder, and CreateNewFile is covered as Open is.
  EXPECT_FALSE(file.Open(full + "/./b.LOG", error));
  EXPECT_EQ(korvel::platform::CreateNewFile(full + "/c", error),
            korvel::platform::CreateResult::kFailed);
  // full-not shares the folder's name as a prefix but is a sibling, so it is not covered.
  EXPECT_TRUE(file.Open(full + "-not/a.LOG", error)) << error;
  EXPECT_TRUE(file.Open(folder.Path() + "/other/a.LOG", error)) << error;
  korvel::platform::ClearFaults();
  // Once the faults are cleared, the same file opens.
  EXPECT_TRUE(file.Open(full + "/a.LOG", error)) << error;
}

}  // namespace
