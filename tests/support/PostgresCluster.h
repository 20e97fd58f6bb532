// Test support: a PostgreSQL server of the test's own. initdb makes a cluster in a new
// temporary folder; the server listens on a free loopback port and on a socket in that
// folder only, and is stopped and the folder removed when the object goes. PostgreSQL
// refuses to run as root: as root every PostgreSQL program runs as the user "postgres".
// Header-only. Throws std::runtime_error saying why when a step fails.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace korvel_test {

class PostgresCluster {
 public:
  PostgresCluster() {
    bin_ = FindBinFolder();
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) throw std::runtime_error("there is no user postgres to run PostgreSQL as");
      if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot give " + folder_ + " to postgres");
    }
    Run({bin_ + "/initdb", "-D", folder_ + "/data", "-A", "trust", "-U", "postgres", "-E", "UTF8",
         "--locale=C", "-N"});
    // A port taken by someone else between the look-up and the start fails the start:
    // another free port is tried.
    for (int attempt = 0;; ++attempt) {
      port_ = FreePort();
      try {
        Start();
        return;
      } catch (const std::runtime_error&) {
        if (attempt == 4) throw;
      }
    }
  }
  ~PostgresCluster() {
    if (running_) {
      try {
        Stop();
      } catch (const std::runtime_error&) {
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Starts the stopped server again on its port, waiting until it takes connections.
  void Start() {
    Run({bin_ + "/pg_ctl", "start", "-w", "-D", folder_ + "/data", "-l", folder_ + "/server.log",
         "-o",
         "-p " + std::to_string(port_) + " -k " + folder_ +
             " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off"});
    running_ = true;
  }
  // Stops the server at once (connections are cut), waiting until it has stopped.
  void Stop() {
    Run({bin_ + "/pg_ctl", "stop", "-w", "-m", "fast", "-D", folder_ + "/data"});
    running_ = false;
  }

  // Makes a new empty database and gives its name.
  std::string NewDatabase() {
    const std::string name = "korvel" + std::to_string(++databases_);
    Run({bin_ + "/createdb", "-h", folder_, "-p", std::to_string(port_), "-U", "postgres", name});
    return name;
  }

  // The ODBC connection string of `database` through Debian's PostgreSQL Unicode driver.
  std::string ConnectionString(const std::string& database) const {
    return "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(port_) +
           ";Database=" + database + ";Uid=postgres";
  }

  uint16_t Port() const { return port_; }

  // Sends `signal` to the server and every process it started: SIGSTOP makes a server
  // that hangs (connections stay open, nothing answers), SIGCONT lets it go on.
  void SignalAll(int signal) const {
    std::ifstream pid_file(folder_ + "/data/postmaster.pid");
    pid_t server = 0;
    pid_file >> server;
    if (server <= 0) throw std::runtime_error("no postmaster.pid");
    std::vector<pid_t> pids{server};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // pid (comm) state ppid ...: the command may hold blanks, its ")" ends it.
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == server) pids.push_back(std::stoi(name));
    }
    // The server last on a stop and first on a go, so it never starts what it cannot see.
    if (signal == SIGSTOP) std::reverse(pids.begin(), pids.end());
    for (const pid_t pid : pids) ::kill(pid, signal);
  }

 private:
  static std::string FindBinFolder() {
    for (const char* version : {"17", "16", "15", "14", "13"}) {
      const std::string bin = std::string("/usr/lib/postgresql/") + version + "/bin";
      if (std::filesystem::exists(bin + "/initdb")) return bin;
    }
    throw std::runtime_error("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)");
  }

  static uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(fd);
      throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
  }

  // Runs `words` (as postgres when this process is root) with its output in the folder's
  // commands.log; throws with that output when it fails.
  void Run(std::vector<std::string> words) {
    const std::string program = std::filesystem::path(words[0]).filename().string();
    if (::geteuid() == 0)
      words.insert(words.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    const std::string log = folder_ + "/commands.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::vector<char*> argv = ExecArray(words);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      std::ifstream in(log);
      std::stringstream output;
      output << in.rdbuf();
      throw std::runtime_error(program + " failed: " + output.str());
    }
  }

  std::string bin_, folder_;
  uint16_t port_ = 0;
  bool running_ = false;
  int databases_ = 0;
};

}  // namespace korvel_test
