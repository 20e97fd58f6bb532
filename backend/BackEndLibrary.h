// A back-end library (korvel_backend.h) loaded for the run: the file is loaded through the
// platform layer, its version checked, and the functions of a mode looked up by name. The
// library stays loaded until the process ends, so what it hands out may outlive this
// object. Start-up thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "backend/korvel_backend.h"

namespace korvel::platform {
class LoadableModule;
}

// Why a library cannot serve, as one line of UTF-8 naming the file: it cannot be loaded,
// lacks a function, or speaks another version.
class TBackEndLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBackEndLibrary {
 public:
  // Loads `path` (UTF-8) and checks that korvel_backend_version returns this host's
  // KORVEL_BACKEND_VERSION. Throws TBackEndLibraryError.
  explicit TBackEndLibrary(const std::string& path);
  ~TBackEndLibrary();

  // The function `name`, as type `Function`. Throws TBackEndLibraryError naming the
  // library and the function when it exports none of that name.
  template <class Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(Entry(name));
  }

 private:
  void* Entry(const char* name) const;

  std::string path_;
  std::unique_ptr<korvel::platform::LoadableModule> module_;
};

// Why a library that returned `version` cannot serve a host of version `wanted`
// (KORVEL_BACKEND_VERSION); empty when it can. Tells another interface version from the
// other calling convention of 32-bit Windows.
std::string VersionRefusal(int32_t version, int32_t wanted = KORVEL_BACKEND_VERSION);
