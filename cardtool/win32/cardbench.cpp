// cardbench.exe: the card test tool's Windows edition. Built twice from this file: the
// full edition with its port selector, and with CARDBENCH_PLAIN the plain edition that
// always opens com1.
#include <windows.h>

#include <exception>
#include <string>

#include "cardtool/ToolMessageBox.h"
#include "cardtool/win32/Win32CardTool.h"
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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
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
