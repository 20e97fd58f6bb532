#include "host/LogFileUnit.h"

#include <filesystem>
#include <mutex>

#include "common/Text.h"
#include "platform/Utf8Path.h"

TLogFile* LogFile = nullptr;

TLogFile::~TLogFile() = default;

void TLogFile::WriteLog(const std::string& message) const {
  const std::string line =
      korvel::Utf8ToGbk(korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss ", korvel::Now()) + message) +
      "\r\n";
  {
    // The common case. A whole line appended with one write never mixes with another
    // (the file is opened for appending), so writers share the lock; it only keeps the
    // descriptor from being closed under them. Keeping the file open costs one stat per
    // line where opening it anew would cost an open and a close.
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (file_.IsOpen() && !failed_ && file_.IsNamedBy(FileName)) {
      Append(line);
      return;
    }
  }
  std::unique_lock<std::shared_mutex> lock(mutex_);
  if (file_.IsOpen() && (failed_ || !file_.IsNamedBy(FileName))) file_.Close();
  if (!file_.IsOpen()) {
    std::string why;
    if (!file_.Open(FileName, why)) {
      NoticeFailure(why);
      return;
    }
    failed_ = false;
  }
  Append(line);
}

void TLogFile::Append(const std::string& line) const {
  // A short write (a full disk) loses the rest of the line; the next line starts on a
  // freshly opened file.
  std::string why;
  if (!file_.Append(line, why)) {
    failed_ = true;
    NoticeFailure(why);
  }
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
