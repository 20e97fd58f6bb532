// The daily log. One file per run, named after the day the program started
// (yyyymmdd.LOG); each line is "yyyy-mm-dd hh:nn:ss " + message + CR LF, in GBK.
//
// WriteLog is safe from any thread: each call appends one whole line with one write to
// the file opened for appending, so lines never mix. The file is opened at the first line and kept
// open; a file that could not be opened or failed a write is opened again at the next
// line, and one deleted meanwhile within a second. Nothing is held back in memory: a line
// is in the file when WriteLog returns. Input/output errors are swallowed.
#pragma once

#include <atomic>
#include <chrono>
#include <shared_mutex>
#include <string>

#include "common/DateTime.h"

class TLogFile {
 public:
  explicit TLogFile(std::string file_name) : FileName(std::move(file_name)) {}
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Appends `message` (UTF-8, may hold line breaks) as one line stamped with now.
  void WriteLog(const std::string& message) const;

  const std::string FileName;

 private:
  // Writes one whole line to fd_; marks the file failed on a short write.
  void Append(const std::string& line) const;

  // Shared while writing a line, exclusive while the file is opened, checked or closed.
  mutable std::shared_mutex mutex_;
  mutable int fd_ = -1;                                       // the open file, -1 while closed
  mutable std::atomic<bool> failed_{false};                   // a write failed: open the file again
  mutable std::chrono::steady_clock::time_point next_check_;  // for a deleted file
};

// The log of the run; null until start-up makes it.
extern TLogFile* LogFile;

// LogFile->WriteLog when a log exists; otherwise the line is dropped.
void WriteLog(const std::string& message);

// "<dir>/yyyymmdd.LOG" for the day of `day`.
std::string LogFileNameFor(const std::string& dir, TDateTime day);
