/*
 * Deletes dated daily logs older than a window of days. RemoveOldLogs scans one folder and logs
 * each removal or failure. TLogRetention runs it from its own thread once per calendar day,
 * sleeping on a condition variable that the destructor signals.
 */
#include "host/LogRetention.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/LogFileUnit.h"
#include "platform/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// The day a daily log's name gives, as a whole date-time; nullopt for any other name.
std::optional<TDateTime> LogDay(const std::string& name) {
  // Only eight digits plus a four-character extension pass, as in "20080301.LOG", so each stoi
  // below sees digits alone.
  if (name.size() != 12) return std::nullopt;
  for (size_t i = 0; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  std::string extension = name.substr(8);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (extension != ".LOG") return std::nullopt;
  korvel::DateTimeParts parts;
  parts.year = std::stoi(name.substr(0, 4));
  parts.month = std::stoi(name.substr(4, 2));
  parts.day = std::stoi(name.substr(6, 2));
  return korvel::EncodeDateTime(parts);
}

bool SameFile(const fs::path& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, korvel::platform::PathOf(b), error);
}

}  // namespace

std::vector<std::string> RemoveOldLogs(const std::string& dir, int keep_days, TDateTime now,
                                       const std::string& current_log) {
  std::vector<std::string> removed;
  if (keep_days <= 0) return removed;
  // With keep_days 3 and now at 14:00 on 10 March, oldest_kept is 8 March at midnight, so logs of
  // 7 March and earlier go.
  const TDateTime oldest_kept = std::floor(now) - (keep_days - 1);
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(korvel::platform::PathOf(dir), error)) {
    const std::string name = korvel::platform::Utf8Of(entry.path().filename());
    const std::optional<TDateTime> day = LogDay(name);
    if (!day || *day >= oldest_kept || !entry.is_regular_file(error) ||
        SameFile(entry.path(), current_log))
      continue;
    std::error_code remove_error;
    // A file already gone returns false with no error and is passed over silently.
    if (fs::remove(entry.path(), remove_error)) {
      WriteLog("删除过期日志: " + name);
      removed.push_back(name);
    } else if (remove_error) {
      WriteLog("过期日志无法删除: " + name + ": " + remove_error.message());
    }
  }
  if (error) WriteLog("过期日志无法查找: " + dir + ": " + error.message());
  return removed;
}

TLogRetention::TLogRetention(std::string dir, int keep_days, std::string current_log)
    : dir_(std::move(dir)),
      keep_days_(keep_days),
      current_log_(std::move(current_log)),
      thread_([this] { Run(); }) {}

TLogRetention::~TLogRetention() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TLogRetention::Run() {
  // The lock is released only inside wait_for, so the removal runs under it and the destructor
  // waits for a removal in progress.
  std::unique_lock lock(mutex_);
  TDateTime day_done = -1;
  while (!stopping_) {
    const TDateTime now = korvel::Now();
    if (std::floor(now) != day_done) {
      day_done = std::floor(now);
      RemoveOldLogs(dir_, keep_days_, now, current_log_);
    }
    // Just past the next midnight, and at least hourly, so that a clock set forward
    // meanwhile is seen within the hour.
    const std::chrono::milliseconds until_next_day(
        static_cast<long long>((std::floor(now) + 1 - now) * 86'400'000) + 1000);
    wake_.wait_for(lock, std::min<std::chrono::milliseconds>(until_next_day, std::chrono::hours(1)),
                   [&] { return stopping_; });
  }
}
