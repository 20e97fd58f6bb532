// Test support for fault tests: the real KorvelDoorlock --headless serving a folder of
// its own (Option.ini, Client.mdb, the daily log, and COM1, the encoder's link), started
// under chosen resource limits, and the PMS side of its port. Header-only; a target
// using it defines KORVEL_DOORLOCK_PROGRAM and compiles tools/pmsclient's PmsRequest.cpp
// and PmsExchange.cpp. Every wait here is bounded: a server that hangs fails the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PmsLoopback.h"
#include "tools/pmsclient/PmsExchange.h"
#include "tools/pmsclient/PmsRequest.h"

namespace korvel_test {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `limit` has passed; true when it held.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// Option.ini for door-lock mode on a port the server picks (0: any free one); the encoder
// port stays COM1.
inline void WriteOptions(const std::string& dir, bool save_records) {
  std::ofstream(dir + "/Option.ini")
      << "[SysOption]\r\nDoorlockPortNo=0\r\n[DoorlockOption]\r\nSaveDoorlockRecord="
      << (save_records ? 1 : 0) << "\r\n";
}

// The simulator arguments for an encoder on `dir`'s COM1 with a blank card on it.
inline std::vector<std::string> EncoderOn(const std::string& dir) {
  const std::string card = dir + "/card";
  if (!std::filesystem::exists(card)) std::ofstream(card) << "01" << std::string(46, '0') << "\n";
  return {"--link", dir + "/COM1", "--card", card};
}

// A resource limit a server starts under.
struct ResourceLimit {
  int resource;
  rlim_t soft;
  rlim_t hard;
};

class ServerProcess {
 public:
  // Starts the server on `dir` and returns once it listens, on the port it reported
  // (Port()). Option.ini names port 0 (WriteOptions), so the port is the server's own.
  // Throws when it does not listen within 30 s.
  explicit ServerProcess(const std::string& dir, const std::vector<ResourceLimit>& limits = {})
      : dir_(dir) {
    const size_t output_before = StandardOutput().size();
    pid_ = Spawn({"--headless", "--dir", dir}, dir, limits);
    std::string line;
    const bool listening = WaitUntil([&] {
      const std::string output = StandardOutput().substr(output_before);
      for (size_t begin = 0, end; (end = output.find('\n', begin)) != std::string::npos;
           begin = end + 1) {
        line = output.substr(begin, end - begin);
        if (line.rfind(kListeningLinePrefix, 0) == 0) return true;
      }
      return !Running();
    });
    if (!listening || !Running()) {
      Kill();
      throw std::runtime_error("the server did not listen: " + StandardError());
    }
    port_ = ListeningPort(line);
  }
  ~ServerProcess() { Kill(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The port the server listens on.
  uint16_t Port() const { return port_; }

  // True while the process has not ended.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }

  // kill -9, as a power cut or the task manager would end it.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // SIGTERM; the exit status, -1 when it did not exit normally, -2 when it was still
  // running 30 s later (it is then killed).
  int Terminate() {
    if (!Running()) return exit_status_;
    ::kill(pid_, SIGTERM);
    if (!WaitUntil([&] { return !Running(); })) {
      Kill();
      return -2;
    }
    return exit_status_;
  }

  // The number of the process's threads.
  size_t Threads() const {
    const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid_) + "/task");
    return static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
  }

  // The number of threads once it has held still for a moment: for the idle server, so a
  // worker still ending is not counted as part of it.
  size_t SteadyThreads() const {
    size_t last = Threads(), same = 0;
    while (same < 5) {
      std::this_thread::sleep_for(20ms);
      const size_t now = Threads();
      same = now == last ? same + 1 : 0;
      last = now;
    }
    return last;
  }

  // User and system CPU time used so far, in clock ticks.
  long CpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  std::string StandardOutput() const { return ReadBytes(dir_ + "/stdout.txt"); }
  std::string StandardError() const { return ReadBytes(dir_ + "/stderr.txt"); }

  // Starts the program with `arguments` on `dir` under `limits`, with its output in
  // files of `dir`.
  static pid_t Spawn(const std::vector<std::string>& arguments, const std::string& dir,
                     const std::vector<ResourceLimit>& limits = {}) {
    std::vector<std::string> words{KORVEL_DOORLOCK_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = ExecArray(words);
    std::vector<std::string> env_text = EnvironmentWithSerialDir(dir);
    const std::vector<char*> env = ExecArray(env_text);
    const int out =
        ::open((dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int err =
        ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // fork rather than posix_spawn: the limits must hold from the program's first step.
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const ResourceLimit& limit : limits) {
        const rlimit value{limit.soft, limit.hard};
        if (::setrlimit(limit.resource, &value) != 0) ::_exit(126);
      }
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      ::execve(argv[0], argv.data(), env.data());
      ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  int exit_status_ = -1;
};

// Runs the program with `arguments` on `dir` and returns its exit status (-1: killed).
inline int RunProgram(const std::vector<std::string>& arguments, const std::string& dir) {
  const pid_t pid = ServerProcess::Spawn(arguments, dir);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Creates Client.mdb with its tables in `dir` as an installer would.
inline void InitDatabase(const std::string& dir) {
  if (RunProgram({"--init-db", "--dir", dir}, dir) != 0)
    throw std::runtime_error("--init-db failed in " + dir);
}

// The one daily log in `dir`, stamps removed; empty when there is none.
inline std::string LogEntries(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".LOG" && entry.is_regular_file())
      return WithoutStamps(ReadBytes(entry.path().string()));
  return "";
}

// One PMS exchange bounded by `limit`.
struct PmsReply {
  ExchangeResult result = ExchangeResult::kFailed;
  std::string text;  // the reply, or what went wrong

  bool Replied() const { return result == ExchangeResult::kReply; }
  // The text of the reply element `name`.
  std::string Field(const std::string& name) const {
    const std::string open = "<" + name + ">";
    const size_t begin = text.find(open);
    if (!Replied() || begin == std::string::npos) return "";
    const size_t end = text.find("</" + name + ">", begin);
    return text.substr(begin + open.size(), end - begin - open.size());
  }
  std::string Code() const { return Field("ResultCode"); }
};

inline PmsReply Ask(uint16_t port, const std::string& request, std::chrono::seconds limit = 30s) {
  PmsReply reply;
  std::string error;
  reply.result = ::Exchange("127.0.0.1", std::to_string(port), request,
                            static_cast<double>(limit.count()), reply.text, error);
  if (!reply.Replied()) reply.text = error;
  return reply;
}

// An IssueCard for building 1, floor `floor` (1 to 9), room `room`, staying one night;
// with `copy`, a copy card of the room's current stay.
inline std::string IssueCard(int floor, int room, bool copy = false) {
  IssueCardFields fields;
  fields.building = "1";
  fields.floor = std::to_string(floor);
  fields.room = std::to_string(room);
  fields.checkin_date = "2024-03-15";
  fields.checkin_time = "14:00:00";
  fields.checkout_date = "2024-03-16";
  fields.checkout_time = "12:00:00";
  fields.copy = copy ? "1" : "0";
  return IssueCardRequest(fields);
}

// The RoomNo that IssueCard(floor, room) is recorded under.
inline std::string RoomNo(int floor, int room) {
  return "1" + std::to_string(floor) + std::to_string(room);
}

}  // namespace korvel_test
