/*
 * Process setup on POSIX: the program's folder, its arguments as given, and server preparation,
 * which raises the open-file soft limit to the hard limit and ignores SIGPIPE, so that writing to
 * a closed socket fails with EPIPE instead of ending the process.
 */
#include "platform/Process.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace korvel::platform {

std::string ProgramFolder() {
  // read_symlink throws std::filesystem::filesystem_error when the link cannot be read.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareServerProcess() {
  // The soft limit (often 1024) would stop the listener long before the hard limit.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

std::size_t OpenFileLimit() {
  rlimit limit{};
  // 0 stands for no limit or a limit that cannot be read.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::size_t>(limit.rlim_cur);
}

// There is nothing to do here on POSIX.
void LeaveOwnConsole() {}

}  // namespace korvel::platform
