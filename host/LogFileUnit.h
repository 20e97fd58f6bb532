// The daily log. One file per run, named after the day the program started
// (yyyymmdd.LOG); each line is "yyyy-mm-dd hh:nn:ss " + message + CR LF, in GBK.
//
// WriteLog is safe from any thread: each call appends one whole line with one write to
// the file opened for appending, so lines never mix; WriteLines appends several so. Every
// line goes into the file that bears FileName at the moment of the call: the file is kept
// open between lines, but a file moved aside or deleted meanwhile (its name no longer
// leads to the open file) is left and a new one made, as is one that could not be opened
// or failed a write. Nothing is held back in memory: a line is in the file when WriteLog
// returns. Input/output errors are swallowed; the first one is told to the failure
// notice, if there is one. A line cut short by a full disk is ended before the next line,
// which starts on a line of its own.
#pragma once

#include <atomic>
#include <functional>
#include <shared_mutex>
#include <string>

#include "common/DateTime.h"
#include "platform/Files.h"

class TLogFile {
 public:
  // Told once, on the writing thread, that a line was lost: the log's folder and why.
  using TFailureNotice = std::function<void(const std::string& folder, const std::string& why)>;

  explicit TLogFile(std::string file_name) : FileName(std::move(file_name)) {}
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Appends `message` (UTF-8, may hold line breaks) as one line stamped with now.
  void WriteLog(const std::string& message) const { WriteLines(Line(message)); }
  // Appends lines made by Line with one write, as WriteLog appends one: they stay
  // together in the file.
  void WriteLines(const std::string& lines) const;
  // `message` as WriteLog would append it now: stamped, in GBK, ended by CR LF.
  static std::string Line(const std::string& message);

  // Set before the first WriteLog; none by default.
  void SetFailureNotice(TFailureNotice notice) { failure_notice_ = std::move(notice); }

  const std::string FileName;

 private:
  // Writes whole lines to file_ with one write; marks the file failed on a short write.
  void Append(const std::string& lines) const;
  // Tells the failure notice about the first lost line and why it was lost.
  void NoticeFailure(const std::string& why) const;

  // Shared while writing a line, exclusive while the file is opened or closed.
  mutable std::shared_mutex mutex_;
  mutable korvel::platform::AppendFile file_;
  mutable std::atomic<bool> failed_{false};  // a write failed: open the file again
  mutable std::atomic<bool> cut_{false};     // the file ends in a line cut short
  mutable std::atomic<bool> noticed_{false};
  TFailureNotice failure_notice_;
};

// The log of the run; null until start-up makes it.
extern TLogFile* LogFile;

// LogFile->WriteLog when a log exists; otherwise the line is dropped.
void WriteLog(const std::string& message);

// "<dir>/yyyymmdd.LOG" for the day of `day`.
std::string LogFileNameFor(const std::string& dir, TDateTime day);
