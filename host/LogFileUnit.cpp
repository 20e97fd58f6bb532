#include "host/LogFileUnit.h"

#include <filesystem>
#include <utility>

#include "common/Text.h"
#include "platform/Utf8Path.h"

TLogFile* LogFile = nullptr;

TLogFile::TLogFile(std::string file_name)
    : FileName(std::move(file_name)),
      writes_([this](const std::string& lines) { AppendToNamedFile(lines); }) {}

TLogFile::~TLogFile() = default;

std::string TLogFile::Line(const std::string& message) {
  return korvel::Utf8ToGbk(korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss ", korvel::Now()) +
                           message) +
         "\r\n";
}

void TLogFile::WriteLines(const std::string& lines) const { writes_.Write(lines); }

void TLogFile::AppendToNamedFile(const std::string& lines) {
  if (file_.IsOpen() && !NameLeadsToOpenFile()) {
    file_.Close();
    cut_ = false;  // a line cut short stays at the end of the file moved aside
  }
  if (file_.IsOpen() && failed_) file_.Close();
  if (!file_.IsOpen() && !Open()) return;
  Append(lines);
}

bool TLogFile::NameLeadsToOpenFile() {
  if (!watching_) return file_.IsNamedBy(FileName);
  if (!name_watch_.TakeChange() && !file_.IsDeletePending()) return true;
  // Watched anew before the look-up, so that a change after it is told next time.
  watching_ = name_watch_.Watch(FileName);
  return file_.IsNamedBy(FileName);
}

bool TLogFile::Open() {
  // Watched from before the open: a change between the two is told at the next write.
  watching_ = name_watch_.Watch(FileName);
  std::string why;
  if (!file_.Open(FileName, why)) {
    NoticeFailure(why);
    return false;
  }
  failed_ = false;
  return true;
}

void TLogFile::Append(const std::string& lines) {
  // A short write (a full disk) loses the rest, and the next line starts on a freshly
  // opened file. What did reach the file may end inside a line: the next line written
  // there ends it first, or the two would run together as one.
  const bool after_cut = std::exchange(cut_, false);
  const std::string text = after_cut ? "\r\n" + lines : lines;
  std::string why;
  size_t written = 0;
  if (file_.Append(text, why, &written)) return;
  cut_ = written == 0 ? after_cut : text[written - 1] != '\n';
  failed_ = true;
  NoticeFailure(why);
}

void TLogFile::NoticeFailure(const std::string& why) {
  if (!failure_notice_ || std::exchange(noticed_, true)) return;
  failure_notice_(korvel::platform::Utf8Of(korvel::platform::PathOf(FileName).parent_path()), why);
}

void WriteLog(const std::string& message) {
  if (LogFile) LogFile->WriteLog(message);
}

std::string LogFileNameFor(const std::string& dir, TDateTime day) {
  return dir + "/" + korvel::FormatDateTime("yyyymmdd", day) + ".LOG";
}
