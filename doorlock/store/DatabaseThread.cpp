#include "doorlock/store/DatabaseThread.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "doorlock/store/DatabaseSide.h"

namespace {

// How many calls at most one transaction takes.
constexpr size_t kMostTogether = 64;

// One call handed to the thread, with what became of it.
struct Job {
  std::function<void()> call;
  TDatabaseThread::Together together;  // null: runs alone
  bool done = false;
  std::exception_ptr failure;
};

}  // namespace

struct TDatabaseThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Job>> waiting;  // handed over, not yet taken, in order
  bool running = false;                      // calls run on the thread
  bool given_up = false;                     // a caller stopped waiting for a call that runs
  bool stopping = false;

  bool Idle() const { return !running && waiting.empty(); }

  // The next calls to run: the first waiting one, and, when it may run together with
  // others, those after it that may too.
  std::vector<std::shared_ptr<Job>> Take() {
    std::vector<std::shared_ptr<Job>> jobs{waiting.front()};
    waiting.pop_front();
    while (jobs.front()->together && !waiting.empty() && waiting.front()->together &&
           jobs.size() < kMostTogether) {
      jobs.push_back(waiting.front());
      waiting.pop_front();
    }
    return jobs;
  }

  // Runs `jobs`; several run inside the first one's `together`, and the first that throws
  // ends them all, so that none of them is half done.
  static void RunJobs(const std::vector<std::shared_ptr<Job>>& jobs) {
    if (jobs.size() == 1) {
      try {
        jobs[0]->call();
      } catch (...) {
        jobs[0]->failure = std::current_exception();
      }
      return;
    }
    // Each caller is given an exception of its own, with a message of its own: the callers
    // rethrow it on their threads, which must not share one exception object.
    try {
      jobs[0]->together([&] {
        for (const auto& job : jobs) job->call();
      });
    } catch (const TDatabaseError& error) {
      const auto cause =
          error.RowRefused() ? TDatabaseError::Cause::kRow : TDatabaseError::Cause::kDatabase;
      for (const auto& job : jobs)
        job->failure = std::make_exception_ptr(TDatabaseError(std::string(error.what()), cause));
    } catch (const std::exception& error) {
      for (const auto& job : jobs)
        job->failure = std::make_exception_ptr(std::runtime_error(std::string(error.what())));
    } catch (...) {
      for (const auto& job : jobs)
        job->failure = std::make_exception_ptr(std::runtime_error("unknown failure"));
    }
  }

  void Serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || !waiting.empty(); });
      if (waiting.empty()) return;
      const std::vector<std::shared_ptr<Job>> jobs = Take();
      running = true;
      lock.unlock();
      RunJobs(jobs);
      // What the calls owned goes now, not when their callers let go of them.
      for (const auto& job : jobs) job->call = nullptr, job->together = nullptr;
      lock.lock();
      running = false;
      given_up = false;
      for (const auto& job : jobs) job->done = true;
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

bool TDatabaseThread::Run(std::function<void()> call, Clock::time_point deadline,
                          Together together) {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  if (s.given_up) return false;
  const auto job = std::make_shared<Job>();
  job->call = std::move(call);
  job->together = std::move(together);
  s.waiting.push_back(job);
  s.changed.notify_all();
  if (!s.changed.wait_until(lock, deadline, [&] { return job->done; })) {
    const auto queued = std::find(s.waiting.begin(), s.waiting.end(), job);
    if (queued != s.waiting.end())
      s.waiting.erase(queued);  // never taken: it does not run at all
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
