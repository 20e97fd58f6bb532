// Many threads' writes to one sink made as few. A thread with bytes to write joins a
// queue; the thread at its head hands its own bytes and those of every thread queued
// behind it (up to a bound) to the sink in one call, then wakes them, and the next in the
// queue becomes its head. A thread alone writes its own bytes at once, with no copy.
//
// Write returns once the sink has had the caller's bytes, whole, after those of every
// Write that joined the queue before it. Write may be called from any thread; the sink is
// called by one thread at a time, with no lock held, and must not call Write of the same
// object. What the sink throws reaches the caller whose thread called it; the
// bytes of the others it was given are then taken as written (lost, as the sink's own
// failures lose them).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

class TGroupedWrites {
 public:
  using TSink = std::function<void(const std::string& bytes)>;

  // A call of the sink carries at most this much, or one caller's bytes when they alone
  // are more.
  static constexpr size_t kMaxBytesPerCall = 1 << 20;

  explicit TGroupedWrites(TSink sink) : sink_(std::move(sink)) {}
  TGroupedWrites(const TGroupedWrites&) = delete;
  TGroupedWrites& operator=(const TGroupedWrites&) = delete;

  void Write(const std::string& bytes);

 private:
  struct TQueued;

  // Waits, spinning for about a turn's length before it sleeps, until `self` is done or is
  // the head; returns which.
  int AwaitTurn(TQueued& self);
  // Ends the head's turn: the callers behind `first` up to `last` are done, and the next
  // in the queue becomes its head.
  void FinishTurn(TQueued* first, TQueued* last);

  const TSink sink_;
  // The queue: callers link themselves behind the last one, without a lock, as an MCS
  // lock's waiters do; the head follows the links.
  std::atomic<TQueued*> tail_{nullptr};
  std::string batch_;  // the head's, for the bytes of more than one caller
  // Where a caller that has spun long enough sleeps until told.
  std::mutex sleep_mutex_;
  std::condition_variable sleep_woken_;
  std::atomic<int> sleepers_{0};
};
