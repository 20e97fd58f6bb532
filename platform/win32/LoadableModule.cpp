#include "platform/LoadableModule.h"

#include <windows.h>

#include "platform/win32/Wide.h"

namespace korvel::platform {

LoadableModule::LoadableModule(const std::string& path) {
  // The module's own dependencies are looked for beside it first, as beside a program.
  // No error box of the system's: the caller says why.
  const UINT previous_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = ::LoadLibraryExW(win32::Wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = ::GetLastError();
  ::SetErrorMode(previous_mode);
  if (!handle_) throw ModuleError(win32::ErrorText(error));
}

void* LoadableModule::Entry(const char* name) const {
  const FARPROC entry = ::GetProcAddress(static_cast<HMODULE>(handle_), name);
  if (!entry) throw ModuleError(std::string("no entry ") + name);
  return reinterpret_cast<void*>(entry);
}

}  // namespace korvel::platform
