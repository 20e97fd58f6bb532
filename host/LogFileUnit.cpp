#include "host/LogFileUnit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/Text.h"

TLogFile* LogFile = nullptr;

TLogFile::~TLogFile() {
  if (fd_ >= 0) ::close(fd_);
}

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
    if (fd_ >= 0 && !failed_ && StillNamed()) {
      Append(line);
      return;
    }
  }
  std::unique_lock<std::shared_mutex> lock(mutex_);
  if (fd_ >= 0 && (failed_ || !StillNamed())) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    fd_ = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) {
      NoticeFailure(errno);
      return;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    failed_ = false;
  }
  Append(line);
}

bool TLogFile::StillNamed() const {
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

void TLogFile::Append(const std::string& line) const {
  // A short write (a full disk) loses the rest of the line; the next line starts on a
  // freshly opened file.
  const ssize_t written = ::write(fd_, line.data(), line.size());
  if (written != static_cast<ssize_t>(line.size())) {
    failed_ = true;
    NoticeFailure(written < 0 ? errno : ENOSPC);
  }
}

void TLogFile::NoticeFailure(int error) const {
  if (!failure_notice_ || noticed_.exchange(true)) return;
  failure_notice_(std::filesystem::path(FileName).parent_path().string(),
                  std::generic_category().message(error));
}

void WriteLog(const std::string& message) {
  if (LogFile) LogFile->WriteLog(message);
}

std::string LogFileNameFor(const std::string& dir, TDateTime day) {
  return dir + "/" + korvel::FormatDateTime("yyyymmdd", day) + ".LOG";
}
