#include "host/LogFileUnit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "common/Text.h"

TLogFile* LogFile = nullptr;

TLogFile::~TLogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TLogFile::WriteLog(const std::string& message) const {
  const std::string line =
      korvel::Utf8ToGbk(korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss ", korvel::Now()) + message) +
      "\r\n";
  const auto now = std::chrono::steady_clock::now();
  {
    // The common case. A whole line appended with one write never mixes with another
    // (the file is opened for appending), so writers share the lock; it only keeps the
    // descriptor from being closed under them.
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (fd_ >= 0 && !failed_ && now < next_check_) {
      Append(line);
      return;
    }
  }
  std::unique_lock<std::shared_mutex> lock(mutex_);
  // Keeping the file open spares an open and a close per line. A file deleted meanwhile
  // (no links left) would swallow every line, so it is made anew; looking once a second
  // keeps that check off the cost of each line.
  if (fd_ >= 0 && (failed_ || now >= next_check_)) {
    struct stat st {};
    if (failed_ || ::fstat(fd_, &st) != 0 || st.st_nlink == 0) {
      ::close(fd_);
      fd_ = -1;
    }
    next_check_ = now + std::chrono::seconds(1);
  }
  if (fd_ < 0) {
    fd_ = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    failed_ = false;
    next_check_ = now + std::chrono::seconds(1);
  }
  if (fd_ >= 0) Append(line);
}

void TLogFile::Append(const std::string& line) const {
  // A short write (a full disk) loses the rest of the line; the next line starts on a
  // freshly opened file.
  if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) failed_ = true;
}

void WriteLog(const std::string& message) {
  if (LogFile) LogFile->WriteLog(message);
}

std::string LogFileNameFor(const std::string& dir, TDateTime day) {
  return dir + "/" + korvel::FormatDateTime("yyyymmdd", day) + ".LOG";
}
