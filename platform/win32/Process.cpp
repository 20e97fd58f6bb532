#include "platform/Process.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <filesystem>
#include <system_error>

#include "platform/win32/Wide.h"

namespace korvel::platform {

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0)
      throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                              "GetModuleFileNameW");
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: try a longer buffer
  }
  return win32::Narrow(std::filesystem::path(path).parent_path().wstring());
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareServerProcess() {
  // Windows has no limit on sockets to raise and no signal for a reader that went away.
}

void LeaveOwnConsole() {
  // The list holds every process attached to the console: this one alone means the
  // console came with this process's start and no one else reads it.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

}  // namespace korvel::platform
