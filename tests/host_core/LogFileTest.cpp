/*
 * Tests TLogFile and the program-wide WriteLog by reading the raw bytes back. Each message becomes
 * one line: a fixed-width "yyyy-mm-dd hh:nn:ss " stamp, the text in GBK, then CR LF. Each line
 * goes to whatever file holds the name at that moment. A file that cannot be opened is swallowed,
 * and only the first lost line is told through the failure notice. Lines from many threads,
 * including groups built with TLogLines, stay whole. WithoutStamps strips the stamps so the text
 * can be compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/ProgramWide.h"
#include "host/LogFileUnit.h"
#include "host/LogLines.h"
#include "tests/support/PmsLoopback.h"

namespace {

using korvel_test::ReadBytes;
using korvel_test::TempDir;

TEST(LogFileTest, WritesOneStampedLinePerMessage) {
  TempDir dir;
  const TLogFile log(dir.Path() + "/test.LOG");
  // The stamp fields have fixed width, so comparing the strings compares times; before and after
  // bracket the stamp.
  const std::string before = korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss", korvel::Now());
  log.WriteLog("A");
  const std::string after = korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss", korvel::Now());

  const std::string bytes = ReadBytes(log.FileName);
  ASSERT_TRUE(std::regex_match(bytes, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d A\r\n)")))
      << bytes;
  const std::string stamp = bytes.substr(0, 19);
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

TEST(LogFileTest, AppendsMessagesUnchangedInGbk) {
  TempDir dir;
  const TLogFile log(dir.Path() + "/test.LOG");
  log.WriteLog("发卡成功");
  // Embedded CR LF and LF are written as given, only one CR LF is added at the end, and an empty
  // message still yields a line of its own.
  log.WriteLog("line one\r\nline two\nend");
  log.WriteLog("");
  EXPECT_EQ(korvel_test::WithoutStamps(ReadBytes(log.FileName)),
            "\xB7\xA2\xBF\xA8\xB3\xC9\xB9\xA6\r\n"
            "line one\r\nline two\nend\r\n"
            "\r\n");
}

TEST(LogFileTest, NamesTheFileAfterTheStartDay) {
  // 23:59 on 15 March still gives 20080315, so the name depends on the date alone.
  const TDateTime late = korvel::EncodeDateTime({2008, 3, 15, 23, 59}).value();
  EXPECT_EQ(LogFileNameFor("/srv/korvel", late), "/srv/korvel/20080315.LOG");
}

TEST(LogFileTest, SwallowsAFileThatCannotBeOpened) {
  TempDir dir;
  // The folder does not exist; WriteLog must not throw and must not create the folder.
  const TLogFile log(dir.Path() + "/missing/test.LOG");
  log.WriteLog("lost");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/missing"));

  // With no program-wide log, the free WriteLog must just return.
  const TProgramWide no_log(LogFile, nullptr);
  WriteLog("no log yet");
}

TEST(LogFileTest, EachLineGoesToTheFileBearingTheName) {
  TempDir dir;
  const TLogFile log(dir.Path() + "/test.LOG");
  log.WriteLog("first");
  std::filesystem::rename(log.FileName, dir.Path() + "/moved.txt");
  // "second" goes to a new file under the name, which the remove then deletes, so neither file
  // holds it.
  log.WriteLog("second");
  std::filesystem::remove(log.FileName);
  log.WriteLog("third");
  log.WriteLog("fourth");
  EXPECT_EQ(korvel_test::WithoutStamps(ReadBytes(dir.Path() + "/moved.txt")), "first\r\n");
  EXPECT_EQ(korvel_test::WithoutStamps(ReadBytes(log.FileName)), "third\r\nfourth\r\n");
}

TEST(LogFileTest, TellsTheFirstLostLineOnly) {
  TempDir dir;
  TLogFile log(dir.Path() + "/missing/test.LOG");
  std::vector<std::string> notices;
  log.SetFailureNotice([&notices](const std::string& folder, const std::string& why) {
    notices.push_back(folder + ": " + why);
  });
  log.WriteLog("lost");
  log.WriteLog("lost too");
  // One notice for two lost lines, naming the file's folder and the system's reason.
  EXPECT_EQ(notices, std::vector<std::string>{dir.Path() + "/missing: No such file or directory"});
}

TEST(LogFileTest, OpensTheFileAgainAfterItWasMissingOrDeleted) {
  TempDir dir;
  const TLogFile log(dir.Path() + "/later/test.LOG");
  log.WriteLog("lost");
  std::filesystem::create_directory(dir.Path() + "/later");
  log.WriteLog("first");
  EXPECT_EQ(korvel_test::WithoutStamps(ReadBytes(log.FileName)), "first\r\n");

  // A deleted file is noticed within a moment and made anew by the line after that.
  std::filesystem::remove(log.FileName);
  // A deleted file may not be noticed on the very next write, so "second" is repeated until the
  // file exists again. The single "second" line expected below shows that lines written before
  // that point are lost.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(log.FileName) && std::chrono::steady_clock::now() < deadline) {
    log.WriteLog("second");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(korvel_test::WithoutStamps(ReadBytes(log.FileName)), "second\r\n");
}

// Long enough that a line written in pieces would interleave with another thread's.
std::string Message(int thread, int line) {
  return "thread " + std::to_string(thread) + " line " + std::to_string(line) + " " +
         std::string(3000 + line, static_cast<char>('a' + thread));
}

// Lines stay whole and none is lost while the log is moved aside again and again.
TEST(LogFileTest, LinesOfManyThreadsStayWhole) {
  TempDir dir;
  const TLogFile log(dir.Path() + "/test.LOG");
  constexpr int kThreads = 8, kLines = 200;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, &running, t] {
      for (int i = 0; i < kLines; ++i) log.WriteLog(Message(t, i));
      --running;
    });
  }
  int moved = 0;
  for (; running > 0; ++moved) {
    // Absorbs the rename failing when the file has not been made again yet.
    std::error_code not_made_yet;
    std::filesystem::rename(log.FileName, dir.Path() + "/moved" + std::to_string(moved),
                            not_made_yet);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::thread& thread : threads) thread.join();

  std::string bytes;
  for (int i = 0; i < moved; ++i) bytes += ReadBytes(dir.Path() + "/moved" + std::to_string(i));
  bytes += ReadBytes(log.FileName);
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
  std::set<std::pair<int, int>> seen;
  size_t begin = 0;
  while (begin < bytes.size()) {
    const size_t end = bytes.find("\r\n", begin);
    ASSERT_NE(end, std::string::npos);
    const std::string text = bytes.substr(begin, end - begin);
    ASSERT_TRUE(std::regex_match(text.substr(0, 20), stamp)) << text.substr(0, 60);
    int t = -1, i = -1;
    // The thread and line numbers rebuild the exact message, so a line cut or mixed with another
    // fails the comparison.
    ASSERT_EQ(std::sscanf(text.c_str() + 20, "thread %d line %d ", &t, &i), 2);
    EXPECT_EQ(text.substr(20), Message(t, i));
    seen.insert({t, i});
    begin = end + 2;
  }
  // Every one of the 8 × 200 = 1600 pairs must appear.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

// Lines added together stay together while other threads write theirs, single or added
// together; each Write appends only what came after the last one, and what is still held
// when the lines end, by an error too, is written then.
TEST(LogFileTest, LinesAddedTogetherStayTogether) {
  TempDir dir;
  TLogFile log(dir.Path() + "/test.LOG");
  TProgramWide log_set(LogFile, &log);
  constexpr int kThreads = 4, kGroups = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int g = 0; g < kGroups; ++g) {
        const std::string name = std::to_string(t) + "." + std::to_string(g);
        if (t == 0) {
          WriteLog("single " + name);
          continue;
        }
        try {
          // For odd g the throw comes before the second Write, yet third and fourth must still
          // reach the file when lines ends.
          TLogLines lines;
          lines.Add("first " + name);
          lines.Add("second " + name);
          lines.Write();
          lines.Add("third " + name);
          lines.Add("fourth " + name);
          if (g % 2) throw std::runtime_error("request ended");
          lines.Write();
        } catch (const std::runtime_error&) {
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  log_set.End();

  const std::string text = korvel_test::WithoutStamps(ReadBytes(log.FileName));
  for (int t = 0; t < kThreads; ++t) {
    for (int g = 0; g < kGroups; ++g) {
      const std::string name = std::to_string(t) + "." + std::to_string(g);
      const std::string first =
          t == 0 ? "single " + name + "\r\n" : "first " + name + "\r\nsecond " + name + "\r\n";
      const std::string then = t == 0 ? "" : "third " + name + "\r\nfourth " + name + "\r\n";
      const size_t at = text.find(first);
      ASSERT_NE(at, std::string::npos) << first;
      EXPECT_EQ(text.find(first, at + 1), std::string::npos) << first;
      if (t != 0) {
        const size_t later = text.find(then);
        ASSERT_NE(later, std::string::npos) << then;
        // A group's later pair comes after its first pair, even though other threads may write in
        // between.
        EXPECT_GT(later, at) << then;
        EXPECT_EQ(text.find(then, later + 1), std::string::npos) << then;
      }
    }
  }
  // Thread 0 gives 300 lines and threads 1 to 3 give 3 × 300 × 4 = 3600, so 3900 line ends in all;
  // any extra or missing line changes the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kGroups + (kThreads - 1) * kGroups * 4);
}

}  // namespace
