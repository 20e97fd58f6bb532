// The real KorvelDoorlock program, headless (and once windowed, offscreen), in a temporary
// folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PmsLoopback.h"

namespace korvel_test {
namespace {

namespace fs = std::filesystem;

const std::string kStartLine = "门锁接口监听服务器已经启动...";
const std::string kStopLine = "接口监听服务器已经停止。";
const std::string kReadCard = "<Request type=\"ReadCard\"></Request>";

// The program run with its encoder port names pointing into `dir`, where no encoder is,
// so the port fails at once.
class Program : public ChildProcess {
 public:
  Program(const std::vector<std::string>& args, const std::string& dir)
      : ChildProcess(KORVEL_DOORLOCK_PROGRAM, args, dir) {}
};

// Option.ini with the door-lock listener on a port the server picks.
void WriteOptions(const std::string& dir) {
  std::ofstream(dir + "/Option.ini") << "[SysOption]\r\nDoorlockPortNo=0\r\n";
}

bool StartsWith(const std::string& text, const std::string& head) {
  return text.rfind(head, 0) == 0;
}

// The memory map of the running process `pid`: every file it has mapped, one a line.
std::string Mappings(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(maps), {});
}

TEST(HostE2eTest, HeadlessServesUntilASignalStopsIt) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir;
    WriteOptions(dir.Path());
    Program host({"--headless", "--dir", dir.Path()}, dir.Path());
    ASSERT_EQ(host.OutLine(), kStartLine);
    const uint16_t port = ListeningPort(host.OutLine());
    EXPECT_TRUE(StartsWith(Exchange(port, kReadCard), "<DoorResponse>"));
    host.Signal(signal);
    EXPECT_EQ(host.Wait(), 0) << signal;
    EXPECT_EQ(host.RestOfOut(), kStopLine + "\n");
    bool log_written = false;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      log_written |= entry.path().extension() == ".LOG" && fs::file_size(entry.path()) > 0;
    EXPECT_TRUE(log_written);
  }
}

// The status view's HTTP and what it links (TLS, compression) are loaded only for a status
// view, which these runs have not: the operations tests show one served and asked.
TEST(HostE2eTest, OnlyAWindowedRunMapsTheWindowLibraries) {
  const char* const window_libraries[] = {"libQt6Core", "libQt6Gui", "libQt6Widgets", "libX11",
                                          "korvel-qt-windows.so"};
  const char* const http_libraries[] = {"korvel-status-http.so", "libcpp-httplib", "libssl",
                                        "libcrypto"};
  TempDir dir;
  WriteOptions(dir.Path());
  {
    Program headless({"--headless", "--dir", dir.Path()}, dir.Path());
    ASSERT_EQ(headless.OutLine(), kStartLine);
    ListeningPort(headless.OutLine());
    const std::string mappings = Mappings(headless.Pid());
    ASSERT_NE(mappings.find("libexpat"), std::string::npos) << "no mappings read";
    for (const char* library : window_libraries)
      EXPECT_EQ(mappings.find(library), std::string::npos) << library;
    for (const char* library : http_libraries)
      EXPECT_EQ(mappings.find(library), std::string::npos) << library;
    headless.Signal(SIGTERM);
    EXPECT_EQ(headless.Wait(), 0);
  }

  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Program windowed({"--dir", dir.Path()}, dir.Path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto mapped_everything = [&] {
    const std::string mappings = Mappings(windowed.Pid());
    for (const char* library : window_libraries)
      if (mappings.find(library) == std::string::npos) return false;
    return true;
  };
  while (!mapped_everything() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(mapped_everything()) << windowed.ArrivedErr();
}

TEST(HostE2eTest, WithoutOptionIniTheDefaultsServeAndNoFileIsLeft) {
  TempDir dir;
  Program host({"--headless", "--dir", dir.Path()}, dir.Path());
  ASSERT_EQ(host.OutLine(), kStartLine);
  // Another program (or test) may hold the default port: the server then says so and
  // ends with a failure.
  const std::string second_line = host.OutLine();
  if (second_line.empty()) {
    EXPECT_EQ(host.Wait(), 1);
    EXPECT_NE(host.RestOfErr().find("already in use"), std::string::npos);
  } else {
    EXPECT_EQ(ListeningPort(second_line), 8886);
    EXPECT_TRUE(StartsWith(Exchange(8886, kReadCard), "<DoorResponse>"));
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0);
  }
  EXPECT_FALSE(fs::exists(dir.Path() + "/Option.ini"));
}

TEST(HostE2eTest, InitDbCreatesTheDatabaseOnlyWhenAbsent) {
  TempDir dir;
  const std::string database = dir.Path() + "/Client.mdb";
  {
    Program init({"--init-db", "--dir", dir.Path()}, dir.Path());
    EXPECT_EQ(init.Wait(), 0);
  }
  ASSERT_TRUE(fs::exists(database));
  EXPECT_TRUE(StartsWith(ReadBytes(database), "SQLite format 3"));
  std::ofstream(database, std::ios::app) << "marker";
  const std::string before = ReadBytes(database);
  Program again({"--init-db", "--dir", dir.Path()}, dir.Path());
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_NE(again.RestOfOut().find("already exists"), std::string::npos);
  EXPECT_EQ(ReadBytes(database), before);
  EXPECT_FALSE(fs::exists(dir.Path() + "/Option.ini"));
}

TEST(HostE2eTest, InitDbWhereClientMdbIsAFolderFailsAndSaysSo) {
  TempDir dir;
  fs::create_directory(dir.Path() + "/Client.mdb");
  Program init({"--init-db", "--dir", dir.Path()}, dir.Path());
  EXPECT_EQ(init.Wait(), 1);
  EXPECT_NE(init.RestOfErr().find("Client.mdb exists but is not a file"), std::string::npos)
      << init.RestOfErr();
  EXPECT_TRUE(fs::is_directory(dir.Path() + "/Client.mdb"));
}

TEST(HostE2eTest, BadCommandLinesAreRefusedWithTheUsage) {
  TempDir dir;
  const std::vector<std::vector<std::string>> lines = {
      {"--headless", "--bogus"}, {"--dir"}, {"--dir", dir.Path() + "/missing", "--headless"}};
  for (const auto& args : lines) {
    Program host(args, dir.Path());
    EXPECT_EQ(host.Wait(), 2) << args.back();
    EXPECT_NE(host.RestOfErr().find("Usage:"), std::string::npos) << args.back();
    EXPECT_EQ(host.RestOfOut(), "");
  }
}

// The Windows service's mode has no Linux counterpart: systemd runs --headless.
TEST(HostE2eTest, TheWindowsServiceModeIsRefused) {
  TempDir dir;
  Program host({"--service", "--dir", dir.Path()}, dir.Path());
  EXPECT_EQ(host.Wait(), 2);
  EXPECT_NE(host.RestOfErr().find("systemd"), std::string::npos);
  EXPECT_EQ(host.RestOfOut(), "");
  EXPECT_FALSE(fs::exists(dir.Path() + "/Client.mdb"));
}

}  // namespace
}  // namespace korvel_test
