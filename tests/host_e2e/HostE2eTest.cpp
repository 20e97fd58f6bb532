// The real KorvelDoorlock program, headless, in a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PmsLoopback.h"

extern char** environ;

namespace korvel_test {
namespace {

namespace fs = std::filesystem;

const std::string kStartLine = "门锁接口监听服务器已经启动...";
const std::string kStopLine = "接口监听服务器已经停止。";
const std::string kReadCard = "<Request type=\"ReadCard\"></Request>";

// One run of the program with its standard output and error read through pipes. The
// encoder port names point into `dir`, where no encoder is, so the port fails at once.
class Program {
 public:
  Program(const std::vector<std::string>& args, const std::string& dir) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> env_text{"KORVEL_SERIAL_DIR=" + dir};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("KORVEL_SERIAL_DIR=", 0) != 0) env_text.push_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_text{KORVEL_DOORLOCK_PROGRAM};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (failed) throw std::runtime_error("posix_spawn failed");
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  // The next line of standard output or error without its line break; what is left
  // when the stream ends first.
  std::string OutLine() { return ReadLine(out_, out_buffer_); }
  std::string ErrLine() { return ReadLine(err_, err_buffer_); }
  // Everything still to come on standard output, up to its end.
  std::string RestOfOut() {
    std::string rest = std::move(out_buffer_);
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(out_, chunk, sizeof chunk)) > 0) rest.append(chunk, n);
    return rest;
  }
  std::string RestOfErr() {
    std::string rest = std::move(err_buffer_);
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(err_, chunk, sizeof chunk)) > 0) rest.append(chunk, n);
    return rest;
  }

  void Signal(int signal) { ::kill(pid_, signal); }
  // The exit code, or -1 when the program did not exit normally.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::string ReadLine(int fd, std::string& buffer) {
    for (;;) {
      const size_t end = buffer.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
      }
      char chunk[4096];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::exchange(buffer, std::string());
      buffer.append(chunk, n);
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
};

uint16_t FreePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor probe(io, {asio::ip::tcp::v4(), 0});
  return probe.local_endpoint().port();
}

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
  for (;;) {
    try {
      return Exchange(port, request);
    } catch (const std::system_error& error) {
      if (error.code() != asio::error::connection_refused) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
