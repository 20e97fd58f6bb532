#include "app/StatusAnnouncer.h"

#include <chrono>

#include "host/SysOptionUnit.h"
#include "platform/ServiceManager.h"

using korvel::platform::ServiceEvent;

TStatusAnnouncer::TStatusAnnouncer(const TStatusView& view) : view_(view) {
  Announce();
  thread_ = std::thread([this] { Run(); });
}

TStatusAnnouncer::~TStatusAnnouncer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TStatusAnnouncer::Announce() {
  const TStatusReport report = view_.Report();
  const std::string line = StatusSummary(report);
  if (line == last_) return;
  // systemd keeps one line, the latest: the warning about every address stays in each. The
  // first line is a warning in the Windows event log when it carries that one.
  const bool every_address = SysOption->AllowedClients.empty();
  const bool warning = !StatusProblems(report).empty() || (every_address && last_.empty());
  korvel::platform::TellServiceStatus(
      every_address ? line + "; every address may send requests" : line,
      warning ? ServiceEvent::kWarning : ServiceEvent::kInformation);
  last_ = line;
}

void TStatusAnnouncer::Run() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
    lock.unlock();
    Announce();
    lock.lock();
  }
}
