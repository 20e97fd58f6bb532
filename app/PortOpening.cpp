/*
 * Opens the encoder's port on a thread of its own, ordered by two promises: one lets the
 * constructor return once the thread holds the device guard, the other lets Wait return once the
 * port is open.
 */
#include "app/PortOpening.h"

#include "doorlock/BaseDoorlockUnit.h"

TPortOpening::TPortOpening(TBaseDoorlock& device) {
  std::promise<void> guarded, opened;
  std::future<void> taken = guarded.get_future();
  opened_ = opened.get_future().share();
  thread_ =
      std::thread([&device, guarded = std::move(guarded), opened = std::move(opened)]() mutable {
        {
          DoorlockGuard guard;
          guarded.set_value();
          device.OpenPort();
        }
        opened.set_value();
      });
  taken.wait();
}

TPortOpening::~TPortOpening() { thread_.join(); }
