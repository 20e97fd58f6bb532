// Tells the service manager how the headless server stands, as it changes: once a second
// the status (app/StatusView.h) is summed up in one line, and a line unlike the last is
// told (platform/ServiceManager.h: systemd's STATUS=, the Windows service's event log),
// as a warning while something fails. While [SysOption] AllowedClients is empty, each line
// says that every address may send requests, the first as a warning.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/StatusView.h"

class TStatusAnnouncer {
 public:
  // Tells the first line at once. `view` must outlive the object.
  explicit TStatusAnnouncer(const TStatusView& view);
  ~TStatusAnnouncer();
  TStatusAnnouncer(const TStatusAnnouncer&) = delete;
  TStatusAnnouncer& operator=(const TStatusAnnouncer&) = delete;

 private:
  void Announce();
  void Run();

  const TStatusView& view_;
  std::string last_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};
