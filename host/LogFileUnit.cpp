#include "host/LogFileUnit.h"

#include <filesystem>
#include <mutex>

#include "common/Text.h"
#include "platform/Utf8Path.h"

TLogFile* LogFile = nullptr;

TLogFile::~TLogFile() = default;

std::string TLogFile::Line(const std::string& message) {
  return korvel::Utf8ToGbk(korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss ", korvel::Now()) +
                           message) +
         "\r\n";
}

void TLogFile::WriteLines(const std::string& lines) const {
  {
    // The common case. Whole lines appended with one write never mix with another's
    // (the file is opened for appending), so writers share the lock; it only keeps the
    // descriptor from being closed under them. Keeping the file open costs one stat per
    // append where opening it anew would cost an open and a close.
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (file_.IsOpen() && !failed_ && file_.IsNamedBy(FileName)) {
      Append(lines);
      return;
    }
  }
  std::unique_lock<std::shared_mutex> lock(mutex_);
  if (file_.IsOpen() && !file_.IsNamedBy(FileName)) {
    file_.Close();
    cut_ = false;  // a line cut short stays at the end of the file moved aside
  }
  if (file_.IsOpen() && failed_) file_.Close();
  if (!file_.IsOpen()) {
    std::string why;
    if (!file_.Open(FileName, why)) {
      NoticeFailure(why);
      return;
    }
    failed_ = false;
  }
  Append(lines);
}

void TLogFile::Append(const std::string& lines) const {
  // A short write (a full disk) loses the rest, and the next line starts on a freshly
  // opened file. What did reach the file may end inside a line: the next line written
  // there ends it first, or the two would run together as one.
  const bool after_cut = cut_.exchange(false);
  const std::string text = after_cut ? "\r\n" + lines : lines;
  std::string why;
  size_t written = 0;
  if (file_.Append(text, why, &written)) return;
  cut_ = written == 0 ? after_cut : text[written - 1] != '\n';
  failed_ = true;
  NoticeFailure(why);
}

void TLogFile::NoticeFailure(const std::string& why) const {
  if (!failure_notice_ || noticed_.exchange(true)) return;
  failure_notice_(korvel::platform::Utf8Of(korvel::platform::PathOf(FileName).parent_path()), why);
}

void WriteLog(const std::string& message) {
  if (LogFile) LogFile->WriteLog(message);
}

std::string LogFileNameFor(const std::string& dir, TDateTime day) {
  return dir + "/" + korvel::FormatDateTime("yyyymmdd", day) + ".LOG";
}
