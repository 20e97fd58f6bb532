#include "platform/Files.h"

#include <windows.h>

#include <algorithm>

#include "platform/FaultInjection.h"
#include "platform/win32/Wide.h"

namespace korvel::platform {
namespace {

using win32::ErrorText;
using win32::Wide;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD ErrorOf(FileFault fault) {
  switch (fault) {
    case FileFault::kDiskFull:
      return ERROR_DISK_FULL;
    case FileFault::kIoError:
      return ERROR_IO_DEVICE;
    case FileFault::kLocked:
      return ERROR_SHARING_VIOLATION;
  }
  return ERROR_IO_DEVICE;
}

// True, with the last error set as the system sets it, when a test planned a fault for
// `operation` on `path`.
bool Faulted(FileOperation operation, const std::string& path) {
  const std::optional<PlannedFault> fault = FaultFor(operation, path);
  if (fault) ::SetLastError(ErrorOf(fault->fault));
  return fault.has_value();
}

// WriteFile on the file at `path`, or what a planned fault makes of it: a short write of
// what still fits, or none and FALSE with the last error set.
BOOL Write(HANDLE file, const char* data, DWORD size, DWORD* written, const std::string& path) {
  if (const std::optional<PlannedFault> fault = FaultFor(FileOperation::kWrite, path, size)) {
    if (const DWORD through = static_cast<DWORD>(std::min<size_t>(size, fault->room)); through > 0)
      return ::WriteFile(file, data, through, written, nullptr);
    *written = 0;
    ::SetLastError(ErrorOf(fault->fault));
    return FALSE;
  }
  return ::WriteFile(file, data, size, written, nullptr);
}

bool WriteAll(HANDLE file, const std::string& bytes, const std::string& path) {
  for (size_t done = 0; done < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!Write(file, bytes.data() + done, chunk, &written, path) || written == 0) return false;
    done += written;
  }
  return true;
}

// A file another program holds open without sharing it (a virus scanner or a backup agent
// reading it for a moment) makes an open or a rename fail with a sharing or lock
// violation, or with access denied while a deletion is pending. Calls `attempt` until it
// succeeds, again after a growing pause while it fails for one of these, a few times in
// all; returns whether it succeeded, with its last error still set when not.
template <class Attempt>
bool WhileHeldElsewhere(Attempt attempt) {
  constexpr int kAttempts = 10;
  constexpr DWORD kFirstPauseMs = 25;
  for (int tried = 1;; ++tried) {
    if (attempt()) return true;
    const DWORD code = ::GetLastError();
    if (tried == kAttempts || (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION &&
                               code != ERROR_ACCESS_DENIED))
      return false;
    ::Sleep(kFirstPauseMs * static_cast<DWORD>(tried));
    ::SetLastError(code);
  }
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& bytes) {
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = ::GetFileType(file) == FILE_TYPE_DISK;
  char chunk[4096];
  DWORD n = 0;
  while (ok && (ok = ::ReadFile(file, chunk, sizeof chunk, &n, nullptr)) && n > 0)
    bytes.append(chunk, n);
  ::CloseHandle(file);
  return ok;
}

namespace {

// What a handle opened without following a reparse point is, for a file only this program
// writes: empty for a regular file on a disk.
std::string NotOwnFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return ErrorText(::GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link";
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  if (::GetFileType(file) != FILE_TYPE_DISK) return "not a regular file";
  return "";
}

}  // namespace

OwnFileState ReadOwnFile(const std::string& path, std::string& bytes, std::string& why) {
  const HANDLE file =
      ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return OwnFileState::kNone;
    why = ErrorText(code);
    return OwnFileState::kUnreadable;
  }
  why = NotOwnFile(file);
  if (!why.empty()) {
    ::CloseHandle(file);
    return OwnFileState::kNotAFile;
  }
  char chunk[4096];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ::ReadFile(file, chunk, sizeof chunk, &n, nullptr)) && n > 0) bytes.append(chunk, n);
  if (!ok) why = ErrorText(::GetLastError());
  ::CloseHandle(file);
  return ok ? OwnFileState::kRead : OwnFileState::kUnreadable;
}

bool ReplaceFileDurably(const std::string& path, const std::string& bytes, std::string& error) {
  // MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the new name is on the disk;
  // the new file's data was flushed before it.
  const std::wstring target = Wide(path);
  const std::wstring temp = Wide(path + ".new");
  // Windows refuses to put a file over a folder; Wine's ReplaceFileW does it, folder
  // contents and all.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ErrorText(ERROR_ACCESS_DENIED);
    return false;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!WhileHeldElsewhere([&] {
        if (Faulted(FileOperation::kOpen, path)) return false;
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
      })) {
    error = ErrorText(::GetLastError());
    return false;
  }
  DWORD failure = ERROR_SUCCESS;
  if (!WriteAll(file, bytes, path) || Faulted(FileOperation::kFlush, path) ||
      !::FlushFileBuffers(file))
    failure = ::GetLastError();
  if (!::CloseHandle(file) && failure == ERROR_SUCCESS) failure = ::GetLastError();
  if (failure == ERROR_SUCCESS) {
    // ReplaceFileW keeps the old file's attributes and security; it needs an old file.
    const bool replaced = WhileHeldElsewhere([&] {
      if (Faulted(FileOperation::kReplace, path)) return false;
      return ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) ||
             ::MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    });
    if (!replaced) failure = ::GetLastError();
  }
  if (failure != ERROR_SUCCESS) {
    ::DeleteFileW(temp.c_str());
    error = ErrorText(failure);
    return false;
  }
  // ReplaceFileW does not write through: flush the file under its new name, which also
  // puts its metadata on the disk. The new file is in place whatever this gives.
  const HANDLE replaced = ::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (replaced != INVALID_HANDLE_VALUE) {
    ::FlushFileBuffers(replaced);
    ::CloseHandle(replaced);
  }
  return true;
}

CreateResult CreateNewFile(const std::string& path, std::string& error) {
  // CREATE_NEW claims the name atomically: an existing file is never touched.
  const HANDLE file = Faulted(FileOperation::kOpen, path)
                          ? INVALID_HANDLE_VALUE
                          : ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return CreateResult::kExists;
    error = ErrorText(code);
    return CreateResult::kFailed;
  }
  ::CloseHandle(file);
  return CreateResult::kCreated;
}

std::string WriteAccessProblem(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  // A folder is writable when files may be added to it.
  const HANDLE handle = ::CreateFileW(
      wide.c_str(), folder ? FILE_ADD_FILE : GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
      folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "" : ErrorText(code);
  }
  ::CloseHandle(handle);
  return "";
}

bool AppendFile::Open(const std::string& path, std::string& error) {
  return OpenWith(path, false, error);
}

bool AppendFile::OpenOwn(const std::string& path, std::string& error) {
  return OpenWith(path, true, error);
}

bool AppendFile::OpenWith(const std::string& path, bool own, std::string& error) {
  Close();
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file.
  const HANDLE file =
      Faulted(FileOperation::kOpen, path)
          ? INVALID_HANDLE_VALUE
          : ::CreateFileW(
                Wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr, OPEN_ALWAYS,
                FILE_ATTRIBUTE_NORMAL | (own ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (file == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file, &info)) {
    error = ErrorText(::GetLastError());
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return false;
  }
  if (own) {
    if (std::string what = NotOwnFile(file); !what.empty()) {
      error = what;
      ::CloseHandle(file);
      return false;
    }
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  path_ = path;
  volume_ = info.dwVolumeSerialNumber;
  file_ = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool AppendFile::IsOpen() const { return handle_ != -1; }

void AppendFile::Close() {
  if (handle_ != -1) ::CloseHandle(Handle(handle_));
  handle_ = -1;
}

bool AppendFile::Append(const std::string& bytes, std::string& error, size_t* written) const {
  DWORD n = 0;
  const BOOL ok = Write(Handle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &n, path_);
  if (written) *written = n;
  if (ok && n == bytes.size()) return true;
  const DWORD failure = n == 0 ? ::GetLastError() : ERROR_DISK_FULL;
  no_space_ = failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL;
  error = ErrorText(failure);
  return false;
}

bool AppendFile::Flush(std::string& error) const {
  if (!Faulted(FileOperation::kFlush, path_) && ::FlushFileBuffers(Handle(handle_))) return true;
  const DWORD failure = ::GetLastError();
  no_space_ = failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL;
  error = ErrorText(failure);
  return false;
}

bool AppendFile::IsNamedBy(const std::string& path) const {
  // No access asked: only the file's identity is read, whoever holds it open.
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool same =
      ::GetFileInformationByHandle(file, &info) && info.dwVolumeSerialNumber == volume_ &&
      ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == file_;
  ::CloseHandle(file);
  return same;
}

bool AppendFile::IsDeletePending() const {
  FILE_STANDARD_INFO info{};
  return ::GetFileInformationByHandleEx(Handle(handle_), FileStandardInfo, &info, sizeof info) &&
         info.DeletePending;
}

}  // namespace korvel::platform
