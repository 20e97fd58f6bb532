#include "host/GroupedWrites.h"

#include <condition_variable>

// One caller's place in the queue, on its own stack: it lives until its Write returns,
// which the head's turn lets happen only after it is done with it.
struct TGroupedWrites::TQueued {
  explicit TQueued(const std::string& queued_bytes) : bytes(queued_bytes) {}
  const std::string& bytes;
  TQueued* next = nullptr;
  bool done = false;  // written by another head's turn
  std::condition_variable woken;
};

void TGroupedWrites::Write(const std::string& bytes) {
  TQueued self(bytes);
  std::unique_lock<std::mutex> lock(mutex_);
  (tail_ ? tail_->next : head_) = &self;
  tail_ = &self;
  while (!self.done && head_ != &self) self.woken.wait(lock);
  if (self.done) return;

  // The head's turn. Those queued so far go with it; who joins from now on waits for
  // the next turn. Their places' links stay as they are until FinishTurn.
  TQueued* last = &self;
  for (size_t size = bytes.size();
       last->next && size + last->next->bytes.size() <= kMaxBytesPerCall;) {
    last = last->next;
    size += last->bytes.size();
  }
  lock.unlock();
  try {
    if (last == &self) {
      sink_(bytes);
    } else {
      batch_.clear();
      for (TQueued* queued = &self;; queued = queued->next) {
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

void TGroupedWrites::FinishTurn(TQueued* first, TQueued* last) {
  // Woken while the lock is held: once a caller sees itself done it returns and its place
  // is gone, so none may be touched after the lock is left.
  const std::lock_guard<std::mutex> lock(mutex_);
  head_ = last->next;
  if (!head_) tail_ = nullptr;
  for (TQueued* queued = first; queued != last;) {
    queued = queued->next;
    queued->done = true;
    queued->woken.notify_one();
  }
  if (head_) head_->woken.notify_one();
}
