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
  const std::vector<std::string> given(argv, argv + argc);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return given;
  // The C runtime made `argv` from the same command line in the ANSI code page: where
  // every argument matches that, `argv` is the command line and is read again as Unicode.
  // A host that hands on arguments of its own keeps them as they are.
  bool command_line = count == argc;
  std::vector<std::string> unicode;
  for (int i = 0; command_line && i < count; ++i) {
    command_line = i == 0 || win32::Narrow(wide[i], CP_ACP) == given[static_cast<size_t>(i)];
    unicode.push_back(win32::Narrow(wide[i]));
  }
  ::LocalFree(wide);
  return command_line ? unicode : given;
}

void PrepareServerProcess() {
  // Windows has no limit on sockets to raise and no signal for a reader that went away.
}

std::size_t OpenFileLimit() { return 0; }

void LeaveOwnConsole() {
  // The list holds every process attached to the console: this one alone means the
  // console came with this process's start and no one else reads it.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

}  // namespace korvel::platform
