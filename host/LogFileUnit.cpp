#include "host/LogFileUnit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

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
  std::lock_guard<std::mutex> lock(mutex_);
  // Keeping the file open spares an open and a close per line. A file deleted meanwhile
  // (no links left) would swallow every line, so it is made anew; looking once a second
  // keeps that check off the cost of each line.
  if (fd_ >= 0 && now >= next_check_) {
    next_check_ = now + std::chrono::seconds(1);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_nlink == 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) {
    fd_ = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    next_check_ = now + std::chrono::seconds(1);
  }
  if (fd_ < 0) return;
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n <= 0) {
      // The line is lost; the next one starts on a freshly opened file.
      ::close(fd_);
      fd_ = -1;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void WriteLog(const std::string& message) {
  if (LogFile) LogFile->WriteLog(message);
}

std::string LogFileNameFor(const std::string& dir, TDateTime day) {
  return dir + "/" + korvel::FormatDateTime("yyyymmdd", day) + ".LOG";
}
