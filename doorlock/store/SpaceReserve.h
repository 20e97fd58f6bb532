// A file that holds disk space in the data folder for the day the disk fills, for the
// waiting rows' spool alone: when an append to the spool fails for lack of space, the
// reserve gives back just what that append needs, and it is filled up again once space
// is back. The daily log never gets it (the log may lose a line on a full disk; a card
// record may not).
// Not thread-safe: its owner calls it under its lock.
#pragma once

#include <cstddef>
#include <string>

class TSpaceReserve {
 public:
  // Keeps the path; makes nothing yet.
  TSpaceReserve(std::string path, size_t bytes) : path_(std::move(path)), bytes_(bytes) {}

  // Fills the file up to its whole size, making it when it is not there. False when
  // there is no room for all of it; what fitted is kept. `cannot_create`, when given, is
  // set to the system's reason when the file cannot even be made or opened (a folder
  // where nothing can be written), and left empty otherwise.
  bool Make(std::string* cannot_create = nullptr);
  // True when the file holds its whole size.
  bool Whole() const;
  // Gives back room for `bytes` more on the disk, and a little for the file system's own
  // bookkeeping. False when the reserve has nothing left to give.
  bool GiveBack(size_t bytes);

 private:
  size_t Size() const;

  std::string path_;
  size_t bytes_;
};
