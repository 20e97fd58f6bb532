// The real KorvelDoorlock program, headless, in a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <asio.hpp>
#include <filesystem>
#include <fstream>
#include <string>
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

bool PortIsFree(uint16_t port) {
  asio::io_context io;
  asio::ip::tcp::acceptor probe(io);
  asio::error_code ec;
  probe.open(asio::ip::tcp::v4(), ec);
  probe.set_option(asio::socket_base::reuse_address(true), ec);
  probe.bind({asio::ip::tcp::v4(), port}, ec);
  return !ec;
}

void WriteOptions(const std::string& dir, uint16_t port) {
  std::ofstream(dir + "/Option.ini") << "[SysOption]\r\nDoorlockPortNo=" << port << "\r\n";
}

// The start line comes just before the port is taken: waits until it accepts, then
// exchanges one request.
std::string ExchangeOnceListening(uint16_t port, const std::string& request) {
  WaitUntilListening(port);
  return Exchange(port, request);
}

bool StartsWith(const std::string& text, const std::string& head) {
  return text.rfind(head, 0) == 0;
}

TEST(HostE2eTest, HeadlessServesUntilASignalStopsIt) {
  for (const int signal : {SIGTERM, SIGINT}) {
    TempDir dir;
    const uint16_t port = FreePort();
    WriteOptions(dir.Path(), port);
    Program host({"--headless", "--dir", dir.Path()}, dir.Path());
    ASSERT_EQ(host.OutLine(), kStartLine);
    EXPECT_TRUE(StartsWith(ExchangeOnceListening(port, kReadCard), "<DoorResponse>"));
    host.Signal(signal);
    EXPECT_EQ(host.Wait(), 0) << signal;
    EXPECT_EQ(host.RestOfOut(), kStopLine + "\n");
    bool log_written = false;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      log_written |= entry.path().extension() == ".LOG" && fs::file_size(entry.path()) > 0;
    EXPECT_TRUE(log_written);
  }
}

TEST(HostE2eTest, WithoutOptionIniTheDefaultsServeAndNoFileIsLeft) {
  TempDir dir;
  const bool default_port_free = PortIsFree(8886);
  Program host({"--headless", "--dir", dir.Path()}, dir.Path());
  ASSERT_EQ(host.OutLine(), kStartLine);
  if (default_port_free)
    EXPECT_TRUE(StartsWith(ExchangeOnceListening(8886, kReadCard), "<DoorResponse>"));
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_FALSE(fs::exists(dir.Path() + "/Option.ini"));
}

TEST(HostE2eTest, TakenPortIsReportedOnStandardErrorAndTheRunGoesOn) {
  TempDir dir;
  asio::io_context io;
  asio::ip::tcp::acceptor taken(io, {asio::ip::tcp::v4(), 0});
  WriteOptions(dir.Path(), taken.local_endpoint().port());
  Program host({"--headless", "--dir", dir.Path()}, dir.Path());
  ASSERT_EQ(host.OutLine(), kStartLine);
  std::string line;
  do line = host.ErrLine();
  while (!line.empty() && !StartsWith(line, "澜桥Vexa门锁接口"));
  EXPECT_EQ(line, "澜桥Vexa门锁接口: Could not bind socket. Address and port are already in use.");
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(host.RestOfOut(), kStopLine + "\n");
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

}  // namespace
}  // namespace korvel_test
