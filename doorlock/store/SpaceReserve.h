// A small file that holds disk space in the data folder for the day the disk fills: given
// back when a write fails for lack of space, so that the waiting rows' spool and the daily
// log's lines about it can still be written, and made again once space is back.
// Not thread-safe: the store calls it under its lock.
#pragma once

#include <string>

class TSpaceReserve {
 public:
  // Keeps the path; makes nothing yet.
  TSpaceReserve(std::string path, size_t bytes) : path_(std::move(path)), bytes_(bytes) {}

  // Makes the file when it is not there. False when there is no room for it (nothing of
  // it is left behind then).
  bool Make();
  // Removes the file, giving its space back. True when it was there to give.
  bool Release();

 private:
  std::string path_;
  size_t bytes_;
};
