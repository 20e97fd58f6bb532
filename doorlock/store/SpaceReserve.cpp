#include "doorlock/store/SpaceReserve.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Utf8Path.h"

namespace {

// A file system hands out space in blocks: what is given back is whole blocks, one more
// than the bytes need, for an extent or an index block the append may take too.
constexpr size_t kBlock = 4096;

}  // namespace

size_t TSpaceReserve::Size() const {
  std::error_code no_file;
  const auto size = std::filesystem::file_size(korvel::platform::PathOf(path_), no_file);
  return no_file ? 0 : static_cast<size_t>(size);
}

bool TSpaceReserve::Whole() const { return Size() >= bytes_; }

bool TSpaceReserve::Make(std::string* cannot_create) {
  const size_t had = Size();
  if (had >= bytes_) return true;
  korvel::platform::AppendFile file;
  std::string error;
  // An empty file needs no room: failing to open it is the folder's fault, not the disk's.
  if (!file.OpenOwn(path_, error)) {
    if (cannot_create) *cannot_create = error;
    return false;
  }
  // Written, not only sized: a sparse file would hold no space at all.
  size_t written = 0;
  const bool made =
      file.Append(std::string(bytes_ - had, '\0'), error, &written) && file.Flush(error);
  file.Close();
  if (!made) {
    // A short write may end inside a block: whole blocks are kept.
    std::error_code ignored;
    std::filesystem::resize_file(korvel::platform::PathOf(path_), (had + written) / kBlock * kBlock,
                                 ignored);
  }
  return made;
}

bool TSpaceReserve::GiveBack(size_t bytes) {
  const size_t size = Size();
  if (size == 0) return false;
  const size_t give = ((bytes + kBlock - 1) / kBlock + 1) * kBlock;
  std::error_code failure;
  std::filesystem::resize_file(korvel::platform::PathOf(path_), size - std::min(size, give),
                               failure);
  return !failure;
}
