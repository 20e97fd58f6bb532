// The record store's database calls, run on a thread of their own, so that a caller can
// stop waiting for a database that does not answer (a hung server, a network that
// swallows packets) while the call itself runs on. A call that a caller gave up on makes
// every later call fail at once until it has returned: one caller waits, the next ones do
// not. Any thread may call Run; the calls run in the order they were handed over.
//
// Calls that come while others run may run together, as LevelDB's writers' batches do:
// those handed over with a `together` that wait in a row run, in order, inside the first
// one's `together` (the side's transaction), so that their rows reach the disk with one
// commit. Alone, a call runs at once by itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TDatabaseThread {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs `calls` (every call taken together, in order) as one unit: all of them are kept
  // or, when it throws, none.
  using Together = std::function<void(const std::function<void()>& calls)>;

  TDatabaseThread();
  // Ends the thread once the call that runs has returned; when `Abandon` was called, does
  // not wait for it.
  ~TDatabaseThread();
  TDatabaseThread(const TDatabaseThread&) = delete;
  TDatabaseThread& operator=(const TDatabaseThread&) = delete;

  // Runs `call` on the thread and waits for it until `deadline`. True when it returned;
  // what it threw is thrown here. False when it did not return by then (it runs on, and
  // what it gives is dropped), or when it never started: the thread was busy until the
  // deadline, or a call given up on still runs. `call` must own what it uses. With
  // `together`, it may run with other such calls (see above); when one of them, or the
  // unit, throws, each of them throws a copy of its own: a TDatabaseError as such, any
  // other exception as a std::runtime_error with its message.
  bool Run(std::function<void()> call, Clock::time_point deadline, Together together = nullptr);
  // True while a call that a caller stopped waiting for still runs.
  bool Stuck() const;
  // Waits until no call runs, at most until `deadline`; true when none does.
  bool WaitIdle(Clock::time_point deadline);
  // Lets the destructor leave a call that still runs to the end of the process.
  void Abandon();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // also held by the thread, which may outlive this
  std::thread thread_;
};
