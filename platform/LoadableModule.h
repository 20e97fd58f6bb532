// A shared module the program loads while it runs: code whose libraries a run may not need
// (the Qt windows of a windowed run), or a library of the hotel's own (a back end, see
// backend/korvel_backend.h). dlopen on POSIX, LoadLibraryExW on Windows (a UTF-8 path,
// the module's own dependencies looked for beside it first).
//
// A loaded module stays loaded until the process ends, so that what it made may outlive
// the object. Call from the start-up thread.
#pragma once

#include <stdexcept>
#include <string>

namespace korvel::platform {

// Why a module or one of its entries could not be found: the system's message.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LoadableModule {
 public:
  // Loads the module at `path` (UTF-8), resolving every symbol it takes now, so that a
  // missing one fails here rather than in the middle of a run. Throws ModuleError with the
  // system's reason.
  explicit LoadableModule(const std::string& path);

  // The address of the C entry `name`. Throws ModuleError when the module has none.
  void* Entry(const char* name) const;

 private:
  void* handle_;
};

}  // namespace korvel::platform
