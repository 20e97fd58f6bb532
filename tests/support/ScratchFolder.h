// A fresh folder under the system's temporary folder, removed with everything in it at the
// end of the scope. Portable (no mkdtemp), for the tests that also run on Windows.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/Utf8Path.h"

namespace korvel_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("korvel-" + std::to_string(random()));
      // create_directory claims the name: false when another test has it already.
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no scratch folder could be made");
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder as the program keeps paths: UTF-8, with '/' before a name added to it.
  std::string Path() const { return korvel::platform::Utf8Of(path_); }

 private:
  std::filesystem::path path_;
};

}  // namespace korvel_test
