// Test support: one run of a program with its standard output and error read through
// pipes, and with KORVEL_SERIAL_DIR pointing the encoder port names (COMn) into a folder
// the test chooses. Header-only. The destructor kills a program still running.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace korvel_test {

// This process's environment with KORVEL_SERIAL_DIR set to `serial_dir`, where the encoder
// libraries and the simulator put the port names COMn.
inline std::vector<std::string> EnvironmentWithSerialDir(const std::string& serial_dir) {
  std::vector<std::string> env{"KORVEL_SERIAL_DIR=" + serial_dir};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("KORVEL_SERIAL_DIR=", 0) != 0) env.push_back(*e);
  return env;
}

// `words` as the null-terminated array exec takes; valid while `words` is unchanged.
inline std::vector<char*> ExecArray(std::vector<std::string>& words) {
  std::vector<char*> array;
  for (std::string& word : words) array.push_back(word.data());
  array.push_back(nullptr);
  return array;
}

class ChildProcess {
 public:
  // Starts `program` with `args`; throws when it cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& serial_dir) {
    int out[2], err[2];
    // Close-on-exec, so that no other child holds these pipes open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> env_text = EnvironmentWithSerialDir(serial_dir);
    const std::vector<char*> env = ExecArray(env_text);
    std::vector<std::string> arg_text{program};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    const std::vector<char*> argv = ExecArray(arg_text);
    // The stop signals reach the program whatever this process inherited: a test runner
    // may start tests with SIGINT ignored, and a program under Wine then never sees it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t stop_signals, none;
    sigemptyset(&stop_signals);
    for (int stop_signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, stop_signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &stop_signals);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (failed) throw std::runtime_error("posix_spawn failed");
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    ::close(err_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of standard output or error without its line break; what is left
  // when the stream ends first.
  std::string OutLine() { return ReadLine(out_, out_buffer_); }
  std::string ErrLine() { return ReadLine(err_, err_buffer_); }
  // Everything still to come on standard output or error, up to its end.
  std::string RestOfOut() { return ReadRest(out_, out_buffer_); }
  std::string RestOfErr() { return ReadRest(err_, err_buffer_); }
  // What standard output or error holds now, without waiting for its end: for a program
  // that has ended but whose pipes a process it started may hold open (the first Wine
  // program of a prefix starts Wine's own background processes).
  std::string ArrivedOut() { return ReadArrived(out_, out_buffer_); }
  std::string ArrivedErr() { return ReadArrived(err_, err_buffer_); }

  // Stops reading standard output, as a closed terminal or an ended reader would: the
  // program's later writes there fail.
  void CloseOut() { ::close(std::exchange(out_, -1)); }

  // The process id while the program has not been waited for, else -1.
  pid_t Pid() const { return pid_; }

  void Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);  // never -1: that reaches every process we may signal
  }
  // The exit code, or -1 when the program did not exit normally or was waited for before.
  int Wait() {
    if (pid_ <= 0) return -1;  // waitpid(-1) would reap some other child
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
  static std::string ReadRest(int fd, std::string& buffer) {
    std::string rest = std::exchange(buffer, std::string());
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) rest.append(chunk, n);
    return rest;
  }

  static std::string ReadArrived(int fd, std::string& buffer) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::string rest = ReadRest(fd, buffer);
    ::fcntl(fd, F_SETFL, flags);
    return rest;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
};

}  // namespace korvel_test
