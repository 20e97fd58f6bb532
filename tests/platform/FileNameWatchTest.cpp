#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/FileNameWatch.h"
#include "platform/Files.h"
#include "platform/Utf8Path.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using korvel::platform::FileNameWatch;
using korvel::platform::PathOf;

void MakeFile(const std::string& path) {
  std::string error;
  ASSERT_NE(korvel::platform::CreateNewFile(path, error), korvel::platform::CreateResult::kFailed)
      << error;
}

// Whether the watch has a change to tell, asked without taking it: on Linux at once, the
// notice being queued before the change's call returned; on Windows once its thread has
// had it, within a deadline.
bool HasChangeToTell(const FileNameWatch& watch) {
#ifdef _WIN32
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (watch.HasChange()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
#else
  return watch.HasChange();
#endif
}

TEST(FileNameWatchTest, TellsEachChangeThatTakesTheNameFromTheFileOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder, const std::string& file)> change;
  };
  const Case cases[] = {
      {"moved aside",
       [](const std::string& folder, const std::string& file) {
         fs::rename(PathOf(file), PathOf(folder + "/moved.txt"));
       }},
      {"deleted", [](const std::string&, const std::string& file) { fs::remove(PathOf(file)); }},
      {"replaced by another file moved onto its name",
       [](const std::string& folder, const std::string& file) {
         MakeFile(folder + "/other.txt");
         fs::rename(PathOf(folder + "/other.txt"), PathOf(file));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const korvel_test::ScratchFolder scratch;
    const std::string folder = scratch.Path() + "/日志";
    fs::create_directory(PathOf(folder));
    const std::string file = folder + "/20080315.LOG";
    MakeFile(file);
    FileNameWatch watch;
    ASSERT_TRUE(watch.Watch(file));
    EXPECT_FALSE(watch.HasChange());
    EXPECT_FALSE(watch.TakeChange());
    c.change(folder, file);
    EXPECT_TRUE(HasChangeToTell(watch));
    EXPECT_TRUE(watch.HasChange());  // asking left it to be taken
    EXPECT_TRUE(watch.TakeChange());
    EXPECT_FALSE(watch.HasChange());
    EXPECT_FALSE(watch.TakeChange());
  }
}

TEST(FileNameWatchTest, NeedsTheFolderToWatch) {
  const korvel_test::ScratchFolder scratch;
  FileNameWatch watch;
  EXPECT_FALSE(watch.Watch(scratch.Path() + "/missing/20080315.LOG"));
  EXPECT_FALSE(watch.HasChange());
  EXPECT_FALSE(watch.TakeChange());
}

#ifndef _WIN32
// Windows tells any change of a file name in the folder; inotify tells which name it was.
TEST(FileNameWatchTest, OtherFilesOfTheFolderTellNothing) {
  const korvel_test::ScratchFolder scratch;
  const std::string file = scratch.Path() + "/20080315.LOG";
  MakeFile(file);
  FileNameWatch watch;
  ASSERT_TRUE(watch.Watch(file));
  MakeFile(scratch.Path() + "/Client.mdb-wal");
  fs::rename(scratch.Path() + "/Client.mdb-wal", scratch.Path() + "/WaitingRows.spool");
  fs::remove(scratch.Path() + "/WaitingRows.spool");
  EXPECT_FALSE(watch.TakeChange());
}

// The folder moved or deleted takes the name from the file too, and ends the watch: it
// tells so until it watches anew.
TEST(FileNameWatchTest, TellsTheFolderMovedOrDeletedUntilWatchedAnew) {
  const korvel_test::ScratchFolder scratch;
  const std::string folder = scratch.Path() + "/logs";
  fs::create_directory(folder);
  const std::string file = folder + "/20080315.LOG";
  MakeFile(file);
  FileNameWatch watch;
  ASSERT_TRUE(watch.Watch(file));
  fs::rename(folder, scratch.Path() + "/old-logs");
  EXPECT_TRUE(watch.TakeChange());

  fs::create_directory(folder);
  ASSERT_TRUE(watch.Watch(file));
  EXPECT_FALSE(watch.TakeChange());
  fs::remove_all(folder);
  EXPECT_TRUE(watch.TakeChange());
  EXPECT_TRUE(watch.HasChange());
  EXPECT_TRUE(watch.TakeChange());
}
#endif

}  // namespace
