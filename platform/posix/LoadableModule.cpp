/*
 * Loads a shared library with dlopen, resolving every symbol at once and keeping them local, and
 * looks entries up by name. Each failure throws ModuleError with dlerror's text.
 */
#include "platform/LoadableModule.h"

#include <dlfcn.h>

namespace korvel::platform {
namespace {

std::string LastError() {
  const char* error = ::dlerror();
  return error ? error : "unknown error";
}

}  // namespace

LoadableModule::LoadableModule(const std::string& path)
    : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) throw ModuleError(LastError());
}

void* LoadableModule::Entry(const char* name) const {
  ::dlerror();
  void* entry = ::dlsym(handle_, name);
  if (!entry) throw ModuleError(LastError());
  return entry;
}

}  // namespace korvel::platform
