#include "app/PortOpening.h"

#include <future>

#include "doorlock/BaseDoorlockUnit.h"

TPortOpening::TPortOpening(TBaseDoorlock& device) {
  std::promise<void> guarded;
  std::future<void> taken = guarded.get_future();
  thread_ = std::thread([&device, guarded = std::move(guarded)]() mutable {
    DoorlockGuard guard;
    guarded.set_value();
    device.OpenPort();
  });
  taken.wait();
}

void TPortOpening::Wait() {
  if (thread_.joinable()) thread_.join();
}
