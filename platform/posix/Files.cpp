/*
 * POSIX file work: whole-file reads, reads of the program's own files that refuse links, FIFOs and
 * folders, replacement through a synced temporary file and rename, exclusive creation, and
 * append-only files. Test fault plans (FaultFor) step in before open, write, flush and rename, and
 * set errno as the system would, so each failure takes the same error path as a real one. Errors
 * reach the caller as message text, from the generic category, in a string it passes.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/FaultInjection.h"

namespace korvel::platform {
namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

int ErrnoOf(FileFault fault) {
  switch (fault) {
    case FileFault::kDiskFull:
      return ENOSPC;
    case FileFault::kIoError:
      return EIO;
    case FileFault::kLocked:
      return EAGAIN;
  }
  // Reached only for a value outside the enum's cases.
  return EIO;
}

// True, with errno set as the system sets it, when a test planned a fault for `operation`
// on `path`.
bool Faulted(FileOperation operation, const std::string& path) {
  const std::optional<PlannedFault> fault = FaultFor(operation, path);
  if (fault) errno = ErrnoOf(fault->fault);
  return fault.has_value();
}

// write(2) on the file at `path`, or what a planned fault makes of it: a short write of
// what still fits, or none and -1 with errno set.
ssize_t Write(int fd, const char* data, size_t size, const std::string& path) {
  // With size 100 and room 30, only 30 bytes go to write(2); with room 0, nothing is written and
  // -1 comes back with the fault's errno.
  if (const std::optional<PlannedFault> fault = FaultFor(FileOperation::kWrite, path, size)) {
    if (const size_t through = std::min(size, fault->room); through > 0)
      return ::write(fd, data, through);
    errno = ErrnoOf(fault->fault);
    return -1;
  }
  return ::write(fd, data, size);
}

bool WriteAll(int fd, const std::string& bytes, const std::string& path) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = Write(fd, bytes.data() + done, bytes.size() - done, path);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 also ends the loop, so it cannot spin.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The handle is stored as std::intptr_t and holds the descriptor.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// Appends to `bytes` without clearing it, and follows symbolic links. O_NONBLOCK keeps the open of
// a FIFO from waiting; the fstat then refuses it. True only once read reaches the end of the file.
bool ReadRegularFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char chunk[4096];
  ssize_t n = 0;
  // An interrupted read repeats, and nothing is appended for it.
  while (ok && ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) bytes.append(chunk, static_cast<size_t>(n));
  ::close(fd);
  return ok && n == 0;
}

OwnFileState ReadOwnFile(const std::string& path, std::string& bytes, std::string& why) {
  // Non-blocking, so that a FIFO planted under the name is refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return OwnFileState::kNone;
    // O_NOFOLLOW gives ELOOP when the last part of the path is a symbolic link.
    if (errno == ELOOP) {
      why = "a symbolic link";
      return OwnFileState::kNotAFile;
    }
    why = Reason(errno);
    return OwnFileState::kUnreadable;
  }
  struct stat info {};
  // If fstat fails, `info` stays zeroed, and a mode of 0 is told as "not a regular file".
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = S_ISDIR(info.st_mode)    ? "a folder"
          : S_ISFIFO(info.st_mode) ? "a FIFO"
                                   : "not a regular file";
    ::close(fd);
    return OwnFileState::kNotAFile;
  }
  char chunk[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) bytes.append(chunk, static_cast<size_t>(n));
  if (n < 0) why = Reason(errno);
  ::close(fd);
  // kRead only when read reached the end of the file; a read error leaves n below 0.
  return n == 0 ? OwnFileState::kRead : OwnFileState::kUnreadable;
}

// Any `.new` file already there is truncated and reused. The original file is touched only by the
// rename, so a failure at any earlier step leaves it as it was.
bool ReplaceFileDurably(const std::string& path, const std::string& bytes, std::string& error) {
  // The rename is atomic; syncing the folder afterwards puts the new name on the disk.
  const std::string temp = path + ".new";
  const int fd = Faulted(FileOperation::kOpen, path)
                     ? -1
                     : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = Reason(errno);
    return false;
  }
  // Write, then the planned flush fault, then fsync, in that order; errno comes from whichever
  // failed first.
  bool ok = WriteAll(fd, bytes, path) && !Faulted(FileOperation::kFlush, path) && ::fsync(fd) == 0;
  if (!ok) error = Reason(errno);
  // A failed close counts only when all before it succeeded, so the first error is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    error = Reason(errno);
    ok = false;
  }
  // The rename comes after fsync, so the name never leads to partly written bytes.
  if (ok &&
      (Faulted(FileOperation::kReplace, path) || std::rename(temp.c_str(), path.c_str()) != 0)) {
    error = Reason(errno);
    ok = false;
  }
  if (!ok) {
    // On any failure the temporary file is removed and only false is returned.
    std::remove(temp.c_str());
    return false;
  }
  // The new file is in place: a folder that cannot be synced leaves the new name to the
  // system's own write-back, which is no reason to call the replacement failed.
  const size_t slash = path.rfind('/');
  // "log.txt" gives ".", "/log.txt" gives "/", and "/var/k/log.txt" gives "/var/k".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Only claims the name, with mode 0644, and closes the file at once.
CreateResult CreateNewFile(const std::string& path, std::string& error) {
  // O_EXCL claims the name atomically: an existing file is never touched.
  const int fd = Faulted(FileOperation::kOpen, path)
                     ? -1
                     : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return CreateResult::kExists;
    error = Reason(errno);
    return CreateResult::kFailed;
  }
  ::close(fd);
  return CreateResult::kCreated;
}

std::string WriteAccessProblem(const std::string& path) {
  // Checks with the effective IDs. An empty result means the path is writable or does not exist
  // yet.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) return "";
  return Reason(errno);
}

bool AppendFile::Open(const std::string& path, std::string& error) {
  return OpenWith(path, false, error);
}

bool AppendFile::OpenOwn(const std::string& path, std::string& error) {
  return OpenWith(path, true, error);
}

// The own variant adds O_NOFOLLOW and O_NONBLOCK and accepts only a regular file. Device and inode
// are kept, so IsNamedBy can tell later whether the path still names this file.
bool AppendFile::OpenWith(const std::string& path, bool own, std::string& error) {
  Close();
  const int own_flags = own ? O_NOFOLLOW | O_NONBLOCK : 0;
  const int fd =
      Faulted(FileOperation::kOpen, path)
          ? -1
          : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | own_flags, 0644);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // errno comes from whichever of open and fstat failed.
    error = own && errno == ELOOP ? "a symbolic link" : Reason(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (own && !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return false;
  }
  // The file counts as open only after every check has passed.
  handle_ = fd;
  path_ = path;
  volume_ = st.st_dev;
  file_ = st.st_ino;
  return true;
}

bool AppendFile::IsOpen() const { return handle_ >= 0; }

void AppendFile::Close() {
  if (handle_ >= 0) ::close(Fd(handle_));
  handle_ = -1;
}

// One write, not repeated. A short write counts as a failure, reported as ENOSPC: for 100 bytes
// with 60 written, `written` is 60 and no_space_ is set.
bool AppendFile::Append(const std::string& bytes, std::string& error, size_t* written) const {
  const ssize_t n = Write(Fd(handle_), bytes.data(), bytes.size(), path_);
  if (written) *written = n < 0 ? 0 : static_cast<size_t>(n);
  if (n == static_cast<ssize_t>(bytes.size())) return true;
  const int failure = n < 0 ? errno : ENOSPC;
  no_space_ = failure == ENOSPC || failure == EDQUOT;
  error = Reason(failure);
  return false;
}

bool AppendFile::Flush(std::string& error) const {
  // The planned fault is checked before fsync; errno comes from either one.
  if (!Faulted(FileOperation::kFlush, path_) && ::fsync(Fd(handle_)) == 0) return true;
  no_space_ = errno == ENOSPC || errno == EDQUOT;
  error = Reason(errno);
  return false;
}

bool AppendFile::IsNamedBy(const std::string& path) const {
  struct stat st {};
  // False when the path is gone or now names another file, checked by device and inode.
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == volume_ && st.st_ino == file_;
}

// Always false on POSIX.
bool AppendFile::IsDeletePending() const { return false; }

}  // namespace korvel::platform
