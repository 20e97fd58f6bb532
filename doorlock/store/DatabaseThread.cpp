#include "doorlock/store/DatabaseThread.h"

#include <utility>

namespace {

// One call handed to the thread, with what became of it.
struct Job {
  std::function<void()> call;
  bool done = false;
  std::exception_ptr failure;
};

}  // namespace

struct TDatabaseThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<Job> waiting;  // handed over, not yet taken
  bool running = false;          // a call runs on the thread
  bool given_up = false;         // the running call's caller stopped waiting for it
  bool stopping = false;

  bool Idle() const { return !running && !waiting; }

  void Serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || waiting; });
      if (!waiting) return;
      const std::shared_ptr<Job> job = std::exchange(waiting, nullptr);
      running = true;
      lock.unlock();
      std::exception_ptr thrown;
      try {
        job->call();
      } catch (...) {
        thrown = std::current_exception();
      }
      // What the call owned goes now, not when its caller lets go of it.
      job->call = nullptr;
      lock.lock();
      running = false;
      given_up = false;
      job->done = true;
      job->failure = thrown;
      changed.notify_all();
    }
  }
};

TDatabaseThread::TDatabaseThread()
    : shared_(std::make_shared<Shared>()), thread_([shared = shared_] { shared->Serve(); }) {}

TDatabaseThread::~TDatabaseThread() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TDatabaseThread::Abandon() {
  if (thread_.joinable()) thread_.detach();
}

bool TDatabaseThread::Run(std::function<void()> call, Clock::time_point deadline) {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  if (s.given_up) return false;
  if (!s.changed.wait_until(lock, deadline, [&] { return s.Idle() || s.given_up; }) || s.given_up)
    return false;
  const auto job = std::make_shared<Job>();
  job->call = std::move(call);
  s.waiting = job;
  s.changed.notify_all();
  if (!s.changed.wait_until(lock, deadline, [&] { return job->done; })) {
    if (s.waiting == job)
      s.waiting = nullptr;  // never taken: it does not run at all
    else
      s.given_up = true;
    return false;
  }
  if (job->failure) std::rethrow_exception(job->failure);
  return true;
}

bool TDatabaseThread::Stuck() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->given_up;
}

bool TDatabaseThread::WaitIdle(Clock::time_point deadline) {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  return s.changed.wait_until(lock, deadline, [&] { return s.Idle(); });
}
