#include "doorlock/BaseDoorlockUnit.h"

TBaseDoorlock* Doorlock = nullptr;

namespace {
// Recursive: a device operation that shows a message box on the window thread may be
// re-entered by that thread's event loop (the test dialog's buttons).
std::recursive_mutex device_mutex;
}  // namespace

DoorlockGuard::DoorlockGuard() : lock_(device_mutex) {}

std::mutex& CardIssueMutex() {
  static std::mutex mutex;
  return mutex;
}
