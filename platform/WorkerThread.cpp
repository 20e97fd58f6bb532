// What a worker thread handle does the same way on every system: moving hands on the
// thread, and a handle that still owns an unjoined thread ends the program.
#include "platform/WorkerThread.h"

#include <exception>
#include <utility>

namespace korvel::platform {

WorkerThread::~WorkerThread() {
  if (joinable_) std::terminate();
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (joinable_) std::terminate();
  thread_ = other.thread_;
  joinable_ = std::exchange(other.joinable_, false);
  return *this;
}

}  // namespace korvel::platform
