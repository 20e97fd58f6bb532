/*
 * Supports the generator's measurements of a server. ReadProcessStatus takes resident memory from
 * /proc, and IdleConnections holds sockets that send nothing. MeasureStartup spawns a program
 * again and again and polls with throwaway connects until it accepts, and FreePort asks the kernel
 * for an unused loopback port. A Child owns each spawned process for one run, sending SIGTERM and
 * reaping it when it goes out of scope, also when MeasureStartup throws.
 */
#include "bench/pmsload/ProcessWatch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "bench/pmsload/LoadExchange.h"

// The generator's own environment, passed unchanged to each spawned process.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Polls fast enough that the figure is exact to well under a millisecond, slowly enough
// to leave the starting process the CPU.
constexpr auto kPollInterval = std::chrono::microseconds(250);

// The process started for one start-up run, ended with SIGTERM when it goes.
class Child {
 public:
  // The char pointers borrow the strings of `argv`. posix_spawn does not search PATH, so argv[0]
  // must be a path to the program.
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output goes to /dev/null so it does not mix with the generator's one-line
    // report.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~Child() {
    // pid_ is -1 once Running has reaped the process, so no signal or wait goes to a pid that may
    // have been reused.
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reaps the child without blocking once it has exited, and reports false from then on.
  bool Running() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace

ProcessStatus ReadProcessStatus(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  if (!in) throw std::runtime_error("cannot read the status of process " + std::to_string(pid));
  ProcessStatus status;
  // Reads word by word and takes the number after "VmRSS:", in KiB; rss_kib stays 0 when the line
  // is absent.
  for (std::string name; in >> name;) {
    if (name == "VmRSS:") in >> status.rss_kib;
  }
  return status;
}

IdleConnections::IdleConnections(const sockaddr_in& server, int count) {
  for (int i = 0; i < count; ++i) {
    const int fd = ConnectTo(server, std::chrono::seconds(10));
    if (fd < 0) {
      // A throwing constructor runs no destructor, so the sockets opened so far are closed here.
      for (int open : fds_) ::close(open);
      throw std::runtime_error("idle connection " + std::to_string(i + 1) + " failed");
    }
    fds_.push_back(fd);
  }
}

IdleConnections::~IdleConnections() {
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

std::vector<double> MeasureStartup(const std::vector<std::string>& argv, const sockaddr_in& server,
                                   int runs, std::chrono::milliseconds timeout) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    // Destroyed at the end of each iteration, so the server is stopped and reaped before the next
    // start.
    Child child(argv);
    for (;;) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool accepted =
          ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
      ::close(fd);
      if (accepted) break;
      // Exit is checked only after a failed connect, so a process that accepted before ending
      // still gives a time.
      if (!child.Running()) throw std::runtime_error(argv[0] + " ended before it accepted");
      if (Clock::now() - start > timeout)
        throw std::runtime_error(argv[0] + " did not accept in time");
      std::this_thread::sleep_for(kPollInterval);
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return times;
}

// Binding to port 0 lets the kernel choose; the socket is closed at once, so another process may
// take the port before the caller binds it.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("no free port");
  return ntohs(address.sin_port);
}
