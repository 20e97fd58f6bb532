// Test support: a real encoder-sim process serving a pseudo-terminal. Header-only; a
// target using it defines ENCODER_SIM_PATH as the simulator's path.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace korvel_test {

class EncoderSimProcess {
 public:
  // Starts the simulator with `arguments` (--link, --card, ...) and returns once it
  // serves, that is once it printed its ready line. Throws when it does not start.
  explicit EncoderSimProcess(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{ENCODER_SIM_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = ExecArray(words);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // A process group of its own: when the test's group is orphaned (the shell that
    // started the test run ends first), the system hangs up every process of that group
    // that is stopped, and a paused simulator would end.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const int rc = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (rc == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (rc != 0 || line.rfind("ready ", 0) != 0) {
      if (rc == 0) Stop();
      throw std::runtime_error("encoder-sim did not start: " + line);
    }
  }

  ~EncoderSimProcess() {
    if (pid_ > 0) Stop();
  }
  EncoderSimProcess(const EncoderSimProcess&) = delete;
  EncoderSimProcess& operator=(const EncoderSimProcess&) = delete;

  // Freezes the simulator: the line stays, nobody answers. Returns once it is stopped.
  // Throws, naming how it ended, when the simulator had ended instead (it is then waited for,
  // and its id never signalled again).
  void Pause() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    if (WIFSTOPPED(status)) return;
    pid_ = -1;
    throw std::runtime_error("encoder-sim had ended before it was paused: " + EndOf(status));
  }
  // How the simulator ended ("signal 9", "exit status 1"), once it has without being
  // stopped here; empty while it runs or is paused.
  std::string HowItEnded() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return "";
    pid_ = -1;
    return EndOf(status);
  }
  void Resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }

  // Ends the simulator as SIGTERM does and returns its exit status (-1: killed).
  int Stop() {
    if (pid_ <= 0) return -1;  // never signal -1: that reaches every process we may signal
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::string EndOf(int status) {
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "exit status " + std::to_string(WEXITSTATUS(status));
  }

  pid_t pid_ = -1;
};

}  // namespace korvel_test
