// Paths as the program keeps them, UTF-8 text, to and from std::filesystem::path. On
// Windows a std::string handed to std::filesystem or to a file stream is read in the ANSI
// code page, which cannot hold every folder name a hotel gives (C:\酒店\前台\), while the
// platform layer reads paths as UTF-8: every path crosses over through these two.
#pragma once

#include <filesystem>
#include <string>

namespace korvel::platform {

inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace korvel::platform
