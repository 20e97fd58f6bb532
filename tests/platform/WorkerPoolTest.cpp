// The worker pool on real threads: tasks that block never hold up a Post, warm threads are
// reused, idle ones beyond those kept end, and Stop ends them all.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/WorkerPool.h"

namespace {

using korvel::platform::WorkerPool;
using namespace std::chrono_literals;

// A gate the tasks wait at until the test opens it, and the threads they ran on.
class Gate {
 public:
  // A task that notes its thread, then waits until the gate opens.
  std::function<void()> Task() {
    return [this] {
      std::unique_lock<std::mutex> lock(mutex_);
      threads_.insert(std::this_thread::get_id());
      ++arrived_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    };
  }
  // True once `count` tasks have arrived, within 30 s.
  bool AwaitArrivals(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return arrived_ >= count; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::set<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::thread::id> threads_;
  int arrived_ = 0;
  bool open_ = false;
};

// Polls `condition` for up to 30 s.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WorkerPoolTest, BlockedTasksNeverHoldUpAPostAndStopEndsEveryThread) {
  WorkerPool pool({.stack_bytes = 256 << 10, .idle_kept = 2, .idle_linger = 30s});
  Gate gate;
  constexpr int kTasks = 12;
  // Every task blocks until the gate opens: each Post has to get a thread of its own.
  for (int i = 0; i < kTasks; ++i) pool.Post(gate.Task());
  ASSERT_TRUE(gate.AwaitArrivals(kTasks));
  EXPECT_EQ(pool.Busy(), size_t{kTasks});
  EXPECT_EQ(gate.Threads().size(), size_t{kTasks});

  gate.Open();
  pool.Stop();
  EXPECT_EQ(pool.Busy(), 0u);
  EXPECT_EQ(pool.Threads(), 0u);

  // Stopped, the pool takes tasks again.
  Gate again;
  again.Open();
  pool.Post(again.Task());
  EXPECT_TRUE(again.AwaitArrivals(1));
  pool.Stop();
  EXPECT_EQ(pool.Threads(), 0u);
}

TEST(WorkerPoolTest, TasksOneAfterAnotherShareOneWarmThread) {
  WorkerPool pool({});
  Gate gate;
  gate.Open();
  for (int i = 1; i <= 5; ++i) {
    pool.Post(gate.Task());
    ASSERT_TRUE(gate.AwaitArrivals(i));
    ASSERT_TRUE(Eventually([&] { return pool.Busy() == 0; }));
  }
  EXPECT_EQ(gate.Threads().size(), 1u);
  EXPECT_EQ(pool.Threads(), 1u);
}

// What a task holds is let go once its worker waits again: a connection closed at the end
// of a task does not keep the next one from the warm thread.
TEST(WorkerPoolTest, ATasksCapturesGoOnceItsWorkerWaitsAgain) {
  WorkerPool pool({});
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  size_t busy_at_release = 99;
  struct NotesRelease {
    std::function<void()> note;
    ~NotesRelease() {
      if (note) note();
    }
  };
  auto holder = std::make_shared<NotesRelease>();
  holder->note = [&] {
    const size_t busy = pool.Busy();
    std::lock_guard<std::mutex> lock(mutex);
    busy_at_release = busy;
    done = true;
    released.notify_one();
  };
  pool.Post([holder] {});
  holder.reset();
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(released.wait_for(lock, 30s, [&] { return done; }));
  EXPECT_EQ(busy_at_release, 0u);
}

TEST(WorkerPoolTest, IdleWorkersBeyondTheKeptOnesEndAndTheKeptOnesServeLater) {
  constexpr size_t kKept = 2;
  WorkerPool pool({.stack_bytes = 256 << 10, .idle_kept = kKept, .idle_linger = 50ms});
  Gate burst;
  constexpr int kBurst = 6;
  for (int i = 0; i < kBurst; ++i) pool.Post(burst.Task());
  ASSERT_TRUE(burst.AwaitArrivals(kBurst));
  burst.Open();

  // The kept workers, and at most one that retired and is not joined yet.
  EXPECT_TRUE(Eventually([&] { return pool.Threads() <= kKept + 1; })) << pool.Threads();
  Gate later;
  later.Open();
  for (size_t i = 1; i <= kKept; ++i) {
    pool.Post(later.Task());
    ASSERT_TRUE(later.AwaitArrivals(static_cast<int>(i)));
    ASSERT_TRUE(Eventually([&] { return pool.Busy() == 0; }));
  }
  for (const std::thread::id& thread : later.Threads())
    EXPECT_EQ(burst.Threads().count(thread), 1u) << "a later task did not go to a kept worker";
  pool.Stop();
  EXPECT_EQ(pool.Threads(), 0u);
}

}  // namespace
