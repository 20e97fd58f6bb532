// A SQLite VFS of the tests' own, made SQLite's default by InstallFaultVfs: it hands every
// call to the system's VFS (unix or win32) and, before a write, a sync or the taking of a
// write lock on a database file, asks the platform's fault plan (platform/FaultInjection.h)
// as the program's own file functions do. A planned fault then reaches SQLite as its OS
// layer would report it (SQLITE_FULL, SQLITE_IOERR_*, SQLITE_BUSY), and SQLite, the store's
// database side and the store above it handle it as they would a real one. With nothing
// planned, it changes nothing. Installed once per process, before the first connection
// that should meet faults is opened; it stays installed.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "platform/FaultInjection.h"

namespace korvel_test {
namespace fault_vfs {

using korvel::platform::FaultFor;
using korvel::platform::FileFault;
using korvel::platform::FileOperation;
using korvel::platform::PlannedFault;

// One open file: ours in front, the system VFS's right behind it in the same allocation.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
  char path[1024];  // as SQLite named it; empty for a temporary file
};

inline sqlite3_vfs*& System() {
  static sqlite3_vfs* system = nullptr;
  return system;
}

inline File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
inline sqlite3_file* Real(sqlite3_file* file) { return Of(file)->real; }

// The result code SQLite's OS layer gives for the fault planned for `operation` (of
// `bytes`, for a write), or SQLITE_OK when none is. SQLite takes a short write for a full
// disk, so a write that does not fit fails whole.
inline int Fails(FileOperation operation, sqlite3_file* file, int io_error, size_t bytes = 0) {
  if (Of(file)->path[0] == '\0') return SQLITE_OK;
  const std::optional<PlannedFault> fault = FaultFor(operation, Of(file)->path, bytes);
  if (!fault) return SQLITE_OK;
  switch (fault->fault) {
    case FileFault::kDiskFull:
      return SQLITE_FULL;
    case FileFault::kLocked:
      return SQLITE_BUSY;
    case FileFault::kIoError:
      break;
  }
  return io_error;
}

inline int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }
inline int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  return Real(file)->pMethods->xRead(Real(file), data, amount, offset);
}
inline int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  if (const int rc =
          Fails(FileOperation::kWrite, file, SQLITE_IOERR_WRITE, static_cast<size_t>(amount)))
    return rc;
  return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
}
inline int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  return Real(file)->pMethods->xTruncate(Real(file), size);
}
inline int Sync(sqlite3_file* file, int flags) {
  if (const int rc = Fails(FileOperation::kFlush, file, SQLITE_IOERR_FSYNC)) return rc;
  return Real(file)->pMethods->xSync(Real(file), flags);
}
inline int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
// A rollback journal's writer takes RESERVED and above.
inline int Lock(sqlite3_file* file, int level) {
  if (level >= SQLITE_LOCK_RESERVED)
    if (const int rc = Fails(FileOperation::kLock, file, SQLITE_IOERR_LOCK)) return rc;
  return Real(file)->pMethods->xLock(Real(file), level);
}
inline int Unlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}
inline int CheckReservedLock(sqlite3_file* file, int* reserved) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), reserved);
}
inline int FileControl(sqlite3_file* file, int op, void* argument) {
  return Real(file)->pMethods->xFileControl(Real(file), op, argument);
}
inline int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
inline int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
inline int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** memory) {
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, memory);
}
// In WAL mode the writer's lock is the exclusive lock of the first shared-memory slot.
inline int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
  constexpr int kWriterSlot = 0;
  if (offset == kWriterSlot && (flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE))
    if (const int rc = Fails(FileOperation::kLock, file, SQLITE_IOERR_SHMLOCK)) return rc;
  return Real(file)->pMethods->xShmLock(Real(file), offset, count, flags);
}
inline void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
inline int ShmUnmap(sqlite3_file* file, int remove) {
  return Real(file)->pMethods->xShmUnmap(Real(file), remove);
}
inline int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
  return Real(file)->pMethods->xFetch(Real(file), offset, amount, page);
}
inline int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

// In the order of sqlite3_io_methods, version 3.
inline const sqlite3_io_methods kMethods = {3,
                                            Close,
                                            Read,
                                            Write,
                                            Truncate,
                                            Sync,
                                            FileSize,
                                            Lock,
                                            Unlock,
                                            CheckReservedLock,
                                            FileControl,
                                            SectorSize,
                                            DeviceCharacteristics,
                                            ShmMap,
                                            ShmLock,
                                            ShmBarrier,
                                            ShmUnmap,
                                            Fetch,
                                            Unfetch};

inline int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  File* ours = Of(file);
  ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
  ours->path[0] = '\0';
  if (name) sqlite3_snprintf(sizeof ours->path, ours->path, "%s", name);
  ours->base.pMethods = nullptr;
  ours->real->pMethods = nullptr;
  if (const int rc = Fails(FileOperation::kOpen, file, SQLITE_CANTOPEN)) return rc;
  const int rc = System()->xOpen(System(), name, ours->real, flags, out_flags);
  // SQLite calls xClose only on a file whose methods are set.
  if (ours->real->pMethods) ours->base.pMethods = &kMethods;
  return rc;
}

}  // namespace fault_vfs

// Makes the fault VFS SQLite's default, once per process.
inline void InstallFaultVfs() {
  static sqlite3_vfs vfs = [] {
    sqlite3_initialize();
    fault_vfs::System() = sqlite3_vfs_find(nullptr);
    // The system VFS's own methods, which look at nothing but its pAppData and sizes.
    sqlite3_vfs ours = *fault_vfs::System();
    ours.zName = "korvel-faults";
    ours.szOsFile = static_cast<int>(sizeof(fault_vfs::File)) + fault_vfs::System()->szOsFile;
    ours.xOpen = fault_vfs::Open;
    ours.pNext = nullptr;
    return ours;
  }();
  static const int registered = sqlite3_vfs_register(&vfs, 1);
  (void)registered;
}

}  // namespace korvel_test
