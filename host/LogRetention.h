// How many days of daily logs a folder keeps ([SysOption] LogKeepDays): the logs name
// guests, and a hotel may keep them no longer than it must. A daily log is a file named
// yyyymmdd.LOG (any letter case); no other file is ever touched.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/DateTime.h"

// Removes the daily logs in `dir` dated `keep_days` or more days before the day of `now`
// (with 1, only today's log stays), but never `current_log`, the file the run writes to
// (a run that began before midnight still writes the file of its first day). Each file
// removed is logged ("删除过期日志: 20080301.LOG"), each one that cannot be removed too.
// Gives the names removed. `keep_days` 0 removes nothing.
std::vector<std::string> RemoveOldLogs(const std::string& dir, int keep_days, TDateTime now,
                                       const std::string& current_log);

// RemoveOldLogs at once and again just after each local midnight, on a thread of its own,
// for the object's lifetime. The destructor wakes the thread and joins it.
class TLogRetention {
 public:
  TLogRetention(std::string dir, int keep_days, std::string current_log);
  ~TLogRetention();
  TLogRetention(const TLogRetention&) = delete;
  TLogRetention& operator=(const TLogRetention&) = delete;

 private:
  void Run();

  const std::string dir_;
  const int keep_days_;
  const std::string current_log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is made
};
