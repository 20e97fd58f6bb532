#include "platform/Process.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace korvel::platform {

std::string ProgramFolder() {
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

void LeaveOwnConsole() {}

}  // namespace korvel::platform
