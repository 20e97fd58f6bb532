// cardbench.exe: the card test tool's Windows edition. Built twice from this file: the
// full edition with its port selector, and with CARDBENCH_PLAIN the plain edition that
// always opens com1.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "cardtool/ToolMessageBox.h"
#include "cardtool/win32/Win32CardTool.h"
#include "common/CommandLineReader.h"
#include "host/InstallSettings.h"
#include "host/MessageBox.h"
#include "host/win32/Win32MessageSink.h"
#include "host/win32/Win32Text.h"

namespace {

// The program's name, as an error box's caption: its file name without ".exe".
std::string ProgramName() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
  return Utf8Text(name);
}

// True when the command line asks for --version; every other word is left to the window.
bool AsksVersion() {
  std::vector<std::string> arguments;
  for (int i = 0; i < __argc; ++i) arguments.push_back(Utf8Text(__wargv[i]));
  bool version = false;
  const auto ignore = [](const std::string&) {};
  korvel::ReadCommandLine({.options = {{.names = {"--version"}, .set = [&] { version = true; }}},
                           .operand = ignore,
                           .other_option = ignore},
                          arguments);
  return version;
}

// --version: the line goes to standard output when it is redirected, else to the console
// of the prompt that started the program; a windowed program has none of its own.
bool PrintVersionIfAsked() {
  if (!AsksVersion()) return false;
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS))
    out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const std::string line = ProgramName() + " " KORVEL_VERSION "\r\n";
  DWORD written = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE)
    ::WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (PrintVersionIfAsked()) return 0;
  SetToolMessageSink([](const TToolMessage& message) {
    ShowWin32MessageBox({message.text, message.caption, TMessageIcon::Error});
  });
  try {
#ifdef CARDBENCH_PLAIN
    RunWin32CardTool(TToolEdition::Plain, ProgramName());
#else
    RunWin32CardTool(TToolEdition::Full, ProgramName());
#endif
  } catch (const std::exception& error) {
    ShowWin32MessageBox({error.what(), ProgramName(), TMessageIcon::Error});
    return 1;
  }
  return 0;
}
