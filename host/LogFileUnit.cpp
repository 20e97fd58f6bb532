#include "host/LogFileUnit.h"

#include <filesystem>
#include <mutex>
#include <utility>

#include "common/Text.h"
#include "platform/Utf8Path.h"

TLogFile* LogFile = nullptr;

TLogFile::TLogFile(std::string file_name) : FileName(std::move(file_name)) {}

TLogFile::~TLogFile() = default;

namespace {

// Appends `value` as `width` digits, with leading zeros.
void AppendDigits(std::string& text, int value, int width) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  text.append(digits, static_cast<size_t>(width));
}

}  // namespace

std::string TLogFile::Line(const std::string& message) {
  // Every request writes four lines: the stamp is made by hand rather than by the general
  // formatter, and only the message goes through the converter, the stamp being ASCII,
  // the same in GBK.
  const korvel::DateTimeParts now = korvel::DecodeDateTime(korvel::Now());
  const std::string gbk = korvel::Utf8ToGbk(message);
  std::string line;
  line.reserve(sizeof "yyyy-mm-dd hh:nn:ss " + gbk.size() + 2);
  const struct {
    int value, width;
    char after;
  } parts[] = {{now.year, 4, '-'}, {now.month, 2, '-'},  {now.day, 2, ' '},
               {now.hour, 2, ':'}, {now.minute, 2, ':'}, {now.second, 2, ' '}};
  for (const auto& part : parts) {
    AppendDigits(line, part.value, part.width);
    line += part.after;
  }
  line += gbk;
  line += "\r\n";
  return line;
}

void TLogFile::WriteLines(const std::string& lines) const {
  {
    const std::shared_lock<std::shared_mutex> shared(mutex_);
    if (MayAppendAsItIs()) {
      Append(lines);
      return;
    }
  }
  const std::unique_lock<std::shared_mutex> alone(mutex_);
  AppendToNamedFile(lines);
}

bool TLogFile::MayAppendAsItIs() const {
  if (!file_.IsOpen() || failed_.load()) return false;
  // The notice is only looked at here, not taken: the thread that then holds the file
  // alone takes it and looks the name up.
  if (!watching_) return file_.IsNamedBy(FileName);
  return !name_watch_.HasChange() && !file_.IsDeletePending();
}

void TLogFile::AppendToNamedFile(const std::string& lines) const {
  if (file_.IsOpen() && !NameLeadsToOpenFile()) {
    file_.Close();
    cut_ = false;  // a line cut short stays at the end of the file moved aside
  }
  if (file_.IsOpen() && failed_) file_.Close();
  if (!file_.IsOpen() && !Open()) return;
  Append(lines);
}

bool TLogFile::NameLeadsToOpenFile() const {
  if (!watching_) return file_.IsNamedBy(FileName);
  if (!name_watch_.TakeChange() && !file_.IsDeletePending()) return true;
  // Watched anew before the look-up, so that a change after it is told next time.
  watching_ = name_watch_.Watch(FileName);
  return file_.IsNamedBy(FileName);
}

bool TLogFile::Open() const {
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
