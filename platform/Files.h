// The file operations whose system calls differ between POSIX (posix/Files.cpp) and
// Windows (win32/Files.cpp). Paths are UTF-8. Thread-safe; none throws. Each operation
// that writes meets the faults a test planned for it (FaultInjection.h) as it would meet
// the system's.
#pragma once

#include <cstdint>
#include <string>

namespace korvel::platform {

// The bytes of the regular file at `path`, appended to `bytes`; false when there is none
// or it cannot be read. Anything else under that name (a folder, a FIFO that would block
// until a writer comes, a device) is not opened for reading at all.
bool ReadRegularFile(const std::string& path, std::string& bytes);

// What ReadOwnFile found at a path.
enum class OwnFileState { kRead, kNone, kNotAFile, kUnreadable };
// The bytes of the regular file at `path`, appended to `bytes`, for a file only this
// program writes: a symbolic link at `path` is not followed, and anything but a regular
// file (a link, a FIFO, a device, a folder) is kNotAFile without being read. kNone when
// nothing has the name; kNotAFile and kUnreadable set `why` to what it is or the
// system's reason.
OwnFileState ReadOwnFile(const std::string& path, std::string& bytes, std::string& why);

// Puts `bytes` in place of the file at `path` so that a power cut leaves either the old
// file or the new one, never an empty one: "<path>.new" is written and flushed to the
// disk, then put over `path`, and the change of name made durable too. False on any
// failure, with `error` set to the system's reason; the file at `path` is then the old
// one. True once the new file is in place. On Windows, a file that another program holds
// open for a moment (a virus scanner, a backup agent) is waited for, briefly. Planned
// faults are asked for with `path`, for the temporary file's steps too.
bool ReplaceFileDurably(const std::string& path, const std::string& bytes, std::string& error);

enum class CreateResult { kCreated, kExists, kFailed };
// Creates an empty file at `path` only if no file has that name, atomically; with
// kFailed, `error` holds the system's reason.
CreateResult CreateNewFile(const std::string& path, std::string& error);

// Why this process may not write the file or folder at `path` (the system's reason);
// empty when it may, or when nothing has that name.
std::string WriteAccessProblem(const std::string& path);

// A file opened for appending, as the daily log keeps it: each Append is one write at the
// end of the file, so whole lines from several threads never mix. Append may be called
// from several threads at once; Open and Close not alongside any other call.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { Close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens `path` for appending, creating it; false with `error` set (the system's reason)
  // when it cannot be opened.
  bool Open(const std::string& path, std::string& error);
  // As Open, for a file only this program writes: a symbolic link at `path` is not
  // followed, and anything but a regular file is refused, with `error` saying what it is.
  bool OpenOwn(const std::string& path, std::string& error);
  bool IsOpen() const;
  void Close();

  // Appends all of `bytes` with one write; false with `error` set on a failed or short
  // write (a full disk). `written`, when given, is set to how many bytes reached the file.
  bool Append(const std::string& bytes, std::string& error, size_t* written = nullptr) const;
  // Makes what was appended durable: it reaches the disk before this returns. False with
  // `error` set when it cannot.
  bool Flush(std::string& error) const;

  // True when the last Append or Flush that failed did so for lack of space on the disk
  // (or of the user's quota).
  bool LastFailureWasNoSpace() const { return no_space_; }

  // True when `path` names the open file (it was not moved aside or deleted).
  bool IsNamedBy(const std::string& path) const;
  // True when the open file was deleted but keeps its name until the last handle to it
  // closes, as Windows does unless it deletes the POSIX way, telling no change of its
  // folder meanwhile. One query of the open handle, no look-up of a name; always false on
  // POSIX, where a deleted file loses its name at once.
  bool IsDeletePending() const;

 private:
  bool OpenWith(const std::string& path, bool own, std::string& error);

  std::intptr_t handle_ = -1;  // a descriptor or a HANDLE
  std::string path_;           // as opened, for the planned faults
  // Which file it is: device and inode, or volume serial number and file index.
  std::uint64_t volume_ = 0;
  std::uint64_t file_ = 0;
  mutable bool no_space_ = false;
};

}  // namespace korvel::platform
