/*
 * Checks ReplaceFileDurably and ReadRegularFile against the real file system, with UTF-8 paths
 * turned into system paths by PathOf. A replacement must leave the new bytes and no .new file
 * whether or not a file was there; a failure must keep the old file, give a reason and leave
 * nothing behind. On Windows, a file held open without sharing must be waited for when released
 * within a moment, and left as it was when held throughout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "platform/Utf8Path.h"
#include "tests/support/ScratchFolder.h"

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <thread>
#endif

namespace {

using korvel::platform::PathOf;
using korvel::platform::ReadRegularFile;
using korvel::platform::ReplaceFileDurably;

std::string Read(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadRegularFile(path, bytes)) << path;
  return bytes;
}

bool Exists(const std::string& path) { return std::filesystem::exists(PathOf(path)); }

TEST(ReplaceFileDurablyTest, PutsTheNewBytesInPlaceWhetherOrNotAFileWasThere) {
  const korvel_test::ScratchFolder folder;
  // Chinese folder names, as a hotel gives them, reach the same file by every route.
  const std::string dir = folder.Path() + "/酒店/前台";
  std::filesystem::create_directories(PathOf(dir));
  const std::string path = dir + "/Option.ini";
  // Created, then replaced by longer bytes, then by none, so leftover bytes of a longer file or a
  // missing empty file would show.
  for (const std::string bytes : {"first", "second, longer than the first", ""}) {
    std::string error;
    ASSERT_TRUE(ReplaceFileDurably(path, bytes, error)) << error;
    EXPECT_EQ(Read(path), bytes);
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(path)));
    EXPECT_FALSE(Exists(path + ".new"));
  }
  // The path survives the round trip from UTF-8 to the system's form and back unchanged.
  EXPECT_EQ(korvel::platform::Utf8Of(PathOf(path)), path);
}

TEST(ReplaceFileDurablyTest, AFailureKeepsTheOldFileAndSaysWhy) {
  const korvel_test::ScratchFolder folder;
  struct Case {
    const char* name;
    std::string path;
  };
  // A folder cannot be replaced by a file, and a missing folder holds no file.
  const std::string occupied = folder.Path() + "/occupied";
  std::filesystem::create_directory(PathOf(occupied));
  std::filesystem::create_directory(PathOf(occupied + "/inside"));
  // A folder standing at the path and a missing parent folder must both fail.
  const Case cases[] = {{"a folder of that name", occupied},
                        {"a missing folder", folder.Path() + "/missing/Option.ini"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReplaceFileDurably(c.path, "new", error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_FALSE(Exists(c.path + ".new")) << c.name;
  }
  // The failed replacement leaves the folder's contents in place.
  EXPECT_TRUE(std::filesystem::is_directory(PathOf(occupied + "/inside")));
}

#ifdef _WIN32
// Another program holding the file open without sharing it, as a virus scanner does.
HANDLE HoldWithoutSharing(const std::string& path) {
  const HANDLE file =
      ::CreateFileW(PathOf(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  return file;
}

TEST(ReplaceFileDurablyTest, AFileHeldForAMomentIsWaitedFor) {
  const korvel_test::ScratchFolder folder;
  const std::string path = folder.Path() + "/Option.ini";
  std::string error;
  ASSERT_TRUE(ReplaceFileDurably(path, "old", error)) << error;
  const HANDLE held = HoldWithoutSharing(path);
  // The handle is closed after 150 ms, so the replacement succeeds only by retrying past that
  // moment.
  std::thread scanner([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::CloseHandle(held);
  });
  const bool replaced = ReplaceFileDurably(path, "new", error);
  scanner.join();
  EXPECT_TRUE(replaced) << error;
  EXPECT_EQ(Read(path), "new");
}

TEST(ReplaceFileDurablyTest, AFileHeldThroughoutStaysAsItWasWithTheSystemsReason) {
  const korvel_test::ScratchFolder folder;
  const std::string path = folder.Path() + "/Option.ini";
  std::string error;
  ASSERT_TRUE(ReplaceFileDurably(path, "old", error)) << error;
  const HANDLE held = HoldWithoutSharing(path);
  // Held through the whole call: the replacement fails, yet the old bytes remain and no .new file
  // does.
  const bool replaced = ReplaceFileDurably(path, "new", error);
  ::CloseHandle(held);
  EXPECT_FALSE(replaced);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Read(path), "old");
  EXPECT_FALSE(Exists(path + ".new"));
}
#endif

}  // namespace
