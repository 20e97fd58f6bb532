#include "host/LogFileUnit.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "common/Text.h"

TLogFile* LogFile = nullptr;

namespace {
std::mutex log_mutex;
}

void TLogFile::WriteLog(const std::string& message) const {
  const std::string line =
      korvel::Utf8ToGbk(korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss ", korvel::Now()) + message) +
      "\r\n";
  std::lock_guard<std::mutex> lock(log_mutex);
  const int fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void WriteLog(const std::string& message) {
  if (LogFile) LogFile->WriteLog(message);
}

std::string LogFileNameFor(const std::string& dir, TDateTime day) {
  return dir + "/" + korvel::FormatDateTime("yyyymmdd", day) + ".LOG";
}
