// Test support for request handlers: a daily log in a fresh temporary folder installed
// as LogFile, a real listener on a free loopback port with a client that talks to it as
// the PMS does, and the port a headless server reports. Header-only; each test target
// includes what it needs.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/ProgramWide.h"
#include "host/LogFileUnit.h"
#include "server/MessageHandler.h"
#include "server/TcpServer.h"
#include "tests/support/LoopbackSocket.h"

namespace korvel_test {

// A fresh temporary folder, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Reads a whole file as bytes; empty when it is missing.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's bytes with the "yyyy-mm-dd hh:nn:ss " stamp taken off every line that
// starts with one, so a test can compare whole entries (still GBK).
inline std::string WithoutStamps(const std::string& log) {
  auto stamped = [](const std::string& line) {
    static const char kShape[] = "dddd-dd-dd dd:dd:dd ";
    if (line.size() < sizeof kShape - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kShape; ++i) {
      const bool digit = line[i] >= '0' && line[i] <= '9';
      if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
    }
    return true;
  };
  std::string out;
  size_t begin = 0;
  while (begin < log.size()) {
    size_t end = log.find("\r\n", begin);
    end = end == std::string::npos ? log.size() : end + 2;
    const std::string line = log.substr(begin, end - begin);
    out += stamped(line) ? line.substr(20) : line;
    begin = end;
  }
  return out;
}

// Installs a log in a fresh temporary folder as LogFile, and restores the previous one.
class ScopedLog {
 public:
  ScopedLog() : log_(dir_.Path() + "/test.LOG") {}
  ScopedLog(const ScopedLog&) = delete;
  ScopedLog& operator=(const ScopedLog&) = delete;

  // Every entry so far, stamps removed, in the file's own bytes (GBK).
  std::string Entries() const { return WithoutStamps(ReadBytes(log_.FileName)); }

 private:
  TempDir dir_;
  TLogFile log_;
  TProgramWide<TLogFile*> log_set_{LogFile, &log_};
};

// Sends `request` and one NUL to 127.0.0.1:`port` and returns every byte received
// until the server closed the connection: the reply with its NUL, or nothing.
inline std::string Exchange(uint16_t port, const std::string& request) {
  const korvel::UniqueFd socket = ConnectLoopback(port);
  std::string frame = request;
  frame.push_back('\0');
  if (!SendAll(socket.fd(), frame)) throw std::runtime_error("send failed");
  std::string received;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n == 0) return received;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("read failed: ") + std::strerror(errno));
    received.append(buffer, static_cast<size_t>(n));
  }
}

// The line the headless server prints after its start line once it listens.
inline const char kListeningLinePrefix[] = "Listening on port ";

// The port named by the headless server's line "Listening on port N"; throws when `line`
// is not that line. Servers started on port 0 take a port of their own, so a test that
// reads it reaches its own server only.
inline uint16_t ListeningPort(const std::string& line) {
  const std::string prefix = kListeningLinePrefix;
  if (line.rfind(prefix, 0) != 0) throw std::runtime_error("not a listening line: " + line);
  const int port = std::stoi(line.substr(prefix.size()));
  if (port <= 0 || port > 65535) throw std::runtime_error("bad port in: " + line);
  return static_cast<uint16_t>(port);
}

// A listener on a free port that serves every connection as the server does, with a
// handler made by `make_handler`.
class LoopbackListener {
 public:
  explicit LoopbackListener(THandlerFactory make_handler) {
    server_.Start(
        0, [make_handler](TConnection& connection) { TCPServerExecute(connection, make_handler); });
  }

  std::string Exchange(const std::string& request) {
    return korvel_test::Exchange(server_.Port(), request);
  }

 private:
  TTCPServer server_;
};

}  // namespace korvel_test
