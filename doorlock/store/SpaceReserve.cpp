#include "doorlock/store/SpaceReserve.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Utf8Path.h"

bool TSpaceReserve::Make() {
  std::error_code no_file;
  const std::filesystem::path path = korvel::platform::PathOf(path_);
  if (std::filesystem::file_size(path, no_file) == bytes_) return true;
  // What a crash left half made is made again from nothing.
  std::filesystem::remove(path, no_file);
  korvel::platform::AppendFile file;
  std::string error;
  // Written, not only sized: a sparse file would hold no space at all.
  const bool made =
      file.Open(path_, error) && file.Append(std::string(bytes_, '\0'), error) && file.Flush(error);
  file.Close();
  if (!made) std::filesystem::remove(path, no_file);
  return made;
}

bool TSpaceReserve::Release() {
  std::error_code failure;
  return std::filesystem::remove(korvel::platform::PathOf(path_), failure);
}
