// A thread of its own that runs the calls handed to it one at a time, in order, while
// the caller waits: for a library whose handles must be made, used and freed by one
// thread (the Access ODBC driver's statement handles). The result of a call, or what it
// threw, reaches the caller. Destroying it ends the thread after the call that runs.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

class TOwnThread {
 public:
  TOwnThread() : thread_([this] { Serve(); }) {}
  ~TOwnThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  TOwnThread(const TOwnThread&) = delete;
  TOwnThread& operator=(const TOwnThread&) = delete;

  // Runs `call()` on the thread and gives its result; rethrows what it threw. Calls from
  // several threads run one after another.
  template <class Call>
  auto Run(Call call) -> std::invoke_result_t<Call> {
    using Result = std::invoke_result_t<Call>;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    std::exception_ptr failure;
    RunAndWait([&] {
      try {
        if constexpr (std::is_void_v<Result>) {
          call();
          result = true;
        } else {
          result = call();
        }
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
  }

 private:
  void RunAndWait(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !job_; });
    job_ = std::move(job);
    done_ = false;
    wake_.notify_all();
    idle_.wait(lock, [this] { return done_; });
    job_ = nullptr;
    idle_.notify_all();
  }

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || (job_ && !done_); });
      if (job_ && !done_) {
        std::function<void()> job = job_;
        lock.unlock();
        job();
        lock.lock();
        done_ = true;
        idle_.notify_all();
        continue;
      }
      return;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::function<void()> job_;  // the call that runs or waits to run; null when none
  bool done_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the members above exist
};
