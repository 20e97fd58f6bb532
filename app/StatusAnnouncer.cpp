#include "app/StatusAnnouncer.h"

#include <chrono>

#include "host/SysOptionUnit.h"
#include "platform/ServiceManager.h"

using korvel::platform::ServiceEvent;

TStatusAnnouncer::TStatusAnnouncer(const TStatusView& view) : view_(view) {
  if (SysOption->AllowedClients.empty())
    korvel::platform::TellServiceStatus(
        "Every address may send requests: [SysOption] AllowedClients is empty",
        ServiceEvent::kWarning);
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
  // systemd keeps one line, the latest; the warning about every address stays in it.
  const std::string told =
      SysOption->AllowedClients.empty() ? line + "; every address may send requests" : line;
  korvel::platform::TellServiceStatus(
      told, StatusProblems(report).empty() ? ServiceEvent::kInformation : ServiceEvent::kWarning);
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
