// The daily log. One file per run, named after the day the program started
// (yyyymmdd.LOG); each line is "yyyy-mm-dd hh:nn:ss " + message + CR LF, in GBK.
//
// WriteLog is safe from any thread, and a line is in the file when WriteLog returns:
// nothing is held back in memory. Each call appends its lines with one write of its own
// to the file opened for appending, which the system keeps whole and apart from the
// writes of other threads, so threads writing at once take no turns of the program's own
// (the system orders their writes); WriteLines appends several lines so, together. Only
// a thread that must look the name up or open the file anew has the file to itself
// meanwhile.
//
// Every line goes into the file that bears FileName when its write begins. The file is
// kept open between writes; a file moved aside, deleted or replaced meanwhile is left and
// a new one made, as is one that could not be opened or failed a write. The name is not
// looked up at every write: the system's notice of changes to the log's folder
// (platform/FileNameWatch.h) says when it may have changed, and only then is it looked up;
// where the folder gives no notice, it is looked up at every write. A line written in the
// instant after an outside rename or deletion may still go into the moved or deleted
// file: on Linux only when its write had begun before the change was made (the notice is
// queued before the renaming call returns), on Windows also in the moment the notice takes
// to arrive. Such a line lies in the moved file, or goes with the deleted one, as a line
// written just before the change would.
//
// Input/output errors are swallowed; the first one is told to the failure notice, if
// there is one. A line cut short by a full disk is ended before the next line written
// after it, which starts on a line of its own; only another thread's write begun in the
// same instant, which room freed on the disk let through, may follow it unended.
#pragma once

#include <atomic>
#include <functional>
#include <shared_mutex>
#include <string>

#include "common/DateTime.h"
#include "platform/FileNameWatch.h"
#include "platform/Files.h"

class TLogFile {
 public:
  // Told once, on the writing thread, that a line was lost: the log's folder and why.
  using TFailureNotice = std::function<void(const std::string& folder, const std::string& why)>;

  explicit TLogFile(std::string file_name);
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
  // True when the open file may be written as it is: opened, not failed, and its name
  // told no change. Called under a shared hold of mutex_.
  bool MayAppendAsItIs() const;
  // Appends whole lines to the file that bears FileName, opening it anew first when it
  // may no longer bear it or failed. Called holding mutex_ alone.
  void AppendToNamedFile(const std::string& lines) const;
  // False when the open file may no longer bear FileName and does not.
  bool NameLeadsToOpenFile() const;
  // Opens the file bearing FileName, watching its name from before the open.
  bool Open() const;
  // Writes whole lines to file_ with one write; marks the file failed on a short write.
  void Append(const std::string& lines) const;
  // Tells the failure notice about the first lost line and why it was lost.
  void NoticeFailure(const std::string& why) const;

  TFailureNotice failure_notice_;
  // Shared by the threads that append, held alone to open, close or watch anew: the
  // file, the watch and `watching_` change only so.
  mutable std::shared_mutex mutex_;
  mutable korvel::platform::AppendFile file_;
  mutable korvel::platform::FileNameWatch name_watch_;
  mutable bool watching_ = false;            // name_watch_ tells changes of FileName
  mutable std::atomic<bool> failed_{false};  // a write failed: open the file again
  mutable std::atomic<bool> cut_{false};     // the file ends in a line cut short
  mutable std::atomic<bool> noticed_{false};
};

// The log of the run; not owned; null until start-up sets it (common/ProgramWide.h).
extern TLogFile* LogFile;

// LogFile->WriteLog when a log exists; otherwise the line is dropped.
void WriteLog(const std::string& message);

// "<dir>/yyyymmdd.LOG" for the day of `day`.
std::string LogFileNameFor(const std::string& dir, TDateTime day);
