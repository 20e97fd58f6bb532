// Faults a test plans for the file operations of this layer, as SQLite's test harness
// plans them for its OS layer: which operation on which path fails, with which error,
// after how many successes, once or until cleared. The file functions of Files.h ask
// before each operation they make and, when a fault is planned, fail as the system would
// have failed them, with the system's own error code and text; a full disk may first take
// what still fits, as a short write. A test's own SQLite VFS asks the same plan for the
// database's files (tests/support/FaultVfs.h).
//
// Only tests plan faults: the program never calls PlanFault, reads no file or environment
// variable for it, and with nothing planned each question costs one atomic load.
// Thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace korvel::platform {

enum class FileOperation {
  kOpen,     // opening or creating a file for writing
  kWrite,    // writing bytes into it
  kFlush,    // making what was written durable (fsync, FlushFileBuffers)
  kReplace,  // putting a file in place of another (ReplaceFileDurably's rename)
  kLock,     // taking a write lock (only the tests' SQLite VFS asks)
};

enum class FileFault {
  kDiskFull,  // ENOSPC, ERROR_DISK_FULL, SQLITE_FULL
  kIoError,   // EIO, ERROR_IO_DEVICE, SQLITE_IOERR
  kLocked,    // EAGAIN, ERROR_SHARING_VIOLATION, SQLITE_BUSY
};

struct PlannedFault {
  FileOperation operation = FileOperation::kWrite;
  // A file, or a folder: every file under it, as a full disk holds them all. UTF-8.
  std::string path;
  FileFault fault = FileFault::kDiskFull;
  int successes_first = 0;  // matching operations that succeed before the first failure
  bool once = false;        // fails one operation; otherwise every one until cleared
  // For writes: how many bytes still fit. Writes that fit go in whole; the first that does
  // not puts down what fits and is cut short there; every later one fails.
  size_t room = 0;
};

// Adds `fault` to the plan. A later operation meets the first planned fault that matches it.
void PlanFault(PlannedFault fault);
// Empties the plan.
void ClearFaults();
// The fault that `operation` on the file at `path` meets now, if any; counts it as met.
// Asked by the file functions before the system call it stands for; a write tells how
// many `bytes` it would write, and the fault's `room` then says how many of them to write
// before it fails.
std::optional<PlannedFault> FaultFor(FileOperation operation, const std::string& path,
                                     size_t bytes = 0);
// How many operations have met a planned fault since the process started.
int FaultsMet();

// Empties the plan when it goes, so a failing test leaves no fault behind.
class ScopedFaultPlan {
 public:
  ScopedFaultPlan() = default;
  ~ScopedFaultPlan() { ClearFaults(); }
  ScopedFaultPlan(const ScopedFaultPlan&) = delete;
  ScopedFaultPlan& operator=(const ScopedFaultPlan&) = delete;
};

}  // namespace korvel::platform
