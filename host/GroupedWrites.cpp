#include "host/GroupedWrites.h"

#include <chrono>
#include <thread>

namespace {

enum : int { kWaiting, kHead, kDone };

// A turn takes about one write to the sink, a few microseconds: a caller spins that long
// before it sleeps, since being put to sleep and woken costs more than the wait. After a
// few pauses it yields, so that a head that lost its processor to the spinners gets it back.
constexpr auto kSpinTime = std::chrono::microseconds(50);
constexpr int kPausesBeforeYielding = 64;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// One caller's place in the queue, on its own stack: it lives until its Write returns,
// which it may do as soon as it is told it is done.
struct TGroupedWrites::TQueued {
  explicit TQueued(const std::string& queued_bytes) : bytes(queued_bytes) {}
  const std::string& bytes;
  std::atomic<TQueued*> next{nullptr};
  std::atomic<int> state{kWaiting};
};

void TGroupedWrites::Write(const std::string& bytes) {
  TQueued self(bytes);
  if (TQueued* before = tail_.exchange(&self)) {
    before->next.store(&self);
    if (AwaitTurn(self) == kDone) return;
  }

  // The head's turn: it takes those linked behind it so far; who links from now on waits
  // for the next turn.
  TQueued* last = &self;
  size_t size = bytes.size();
  for (TQueued* next;
       (next = last->next.load()) && size + next->bytes.size() <= kMaxBytesPerCall;) {
    last = next;
    size += next->bytes.size();
  }
  try {
    if (last == &self) {
      sink_(bytes);
    } else {
      batch_.clear();
      for (TQueued* queued = &self;; queued = queued->next.load()) {
        batch_ += queued->bytes;
        if (queued == last) break;
      }
      sink_(batch_);
    }
  } catch (...) {
    FinishTurn(&self, last);
    throw;
  }
  FinishTurn(&self, last);
}

int TGroupedWrites::AwaitTurn(TQueued& self) {
  const auto spin_end = std::chrono::steady_clock::now() + kSpinTime;
  for (int pauses = 0;; ++pauses) {
    if (const int state = self.state.load(); state != kWaiting) return state;
    if (pauses < kPausesBeforeYielding) {
      Pause();
    } else if (std::chrono::steady_clock::now() < spin_end) {
      std::this_thread::yield();
    } else {
      break;
    }
  }
  std::unique_lock<std::mutex> lock(sleep_mutex_);
  sleepers_.fetch_add(1);
  sleep_woken_.wait(lock, [&self] { return self.state.load() != kWaiting; });
  sleepers_.fetch_sub(1);
  return self.state.load();
}

void TGroupedWrites::FinishTurn(TQueued* first, TQueued* last) {
  // The next head, found before `last` is told: the queue ends with `last` unless a caller
  // is linking itself behind it right now.
  TQueued* next_head = last->next.load();
  if (!next_head) {
    TQueued* expected = last;
    if (!tail_.compare_exchange_strong(expected, nullptr)) {
      while (!(next_head = last->next.load())) std::this_thread::yield();
    }
  }
  // Each link is read before its place is told: a place told done may be gone at once.
  for (TQueued* queued = first; queued != last;) {
    TQueued* const after = queued->next.load();
    if (queued != first) queued->state.store(kDone);
    queued = after;
  }
  if (first != last) last->state.store(kDone);
  if (next_head) next_head->state.store(kHead);
  // The states are set before the sleepers are counted, and a sleeper is counted before
  // it looks at its state again: one of the two sees the other.
  if (sleepers_.load() == 0) return;
  const std::lock_guard<std::mutex> lock(sleep_mutex_);
  sleep_woken_.notify_all();
}
