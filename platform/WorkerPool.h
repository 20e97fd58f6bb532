// Warm threads for tasks that block for as long as they last (a connection served until its
// peer is done). A posted task goes to the waiting worker that finished last, or to a thread
// made for it when none waits, so no task ever waits for another to end. Up to `idle_kept`
// workers wait for as long as it takes; the others end once they waited `idle_linger`
// without a task. Thread-local state therefore lives as long as a worker, not a task.
//
// A task runs on its worker, and its function object is destroyed there once the worker is
// listed as waiting again: what the task's captures release at their end (a connection
// closed) never keeps the next task from this warm thread. A task must not throw.
//
// Post may be called from any thread, and from a task. Stop is for the pool's owner, on one
// thread, never from a task and never while another thread may Post.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/WorkerThread.h"

namespace korvel::platform {

class WorkerPool {
 public:
  struct Settings {
    std::size_t stack_bytes = 1 << 20;
    std::size_t idle_kept = 8;
    std::chrono::milliseconds idle_linger{2000};
  };

  explicit WorkerPool(Settings settings) : settings_(settings) {}
  ~WorkerPool() { Stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `task` on a waiting worker, or on a new thread. Never waits for a task or a
  // thread to end. Throws std::system_error when no thread can be made; `task` is then
  // destroyed unrun.
  void Post(std::function<void()> task);

  // Waits until every task posted has returned (the owner makes blocked tasks return
  // first), then ends and joins every worker. The pool takes tasks again afterwards.
  void Stop();

  // Tasks posted that have not returned yet.
  std::size_t Busy();
  // Threads not joined yet: busy ones, waiting ones, and at most one that ended on its
  // own since.
  std::size_t Threads();

 private:
  struct Worker;
  using Workers = std::list<Worker>;
  struct Worker {
    WorkerThread thread;
    std::function<void()> task;  // handed over, until the worker has taken it
    // A task was handed over, or workers end. Shared, so that Post may signal it after
    // leaving the lock, when the worker may already be gone.
    std::shared_ptr<std::condition_variable> handed = std::make_shared<std::condition_variable>();
    Workers::iterator self;  // the worker's place in whichever list holds it
  };

  // The worker thread's body: runs tasks until the workers end or it retires.
  void RunTasks(Worker& worker);
  // With `lock` on mutex_: waits until the worker has a task (true) or is to end (false):
  // Stop ends every worker, and one beyond idle_kept that waited idle_linger retires into
  // ended_, joining the one that retired before it.
  bool AwaitTask(std::unique_lock<std::mutex>& lock, Worker& worker);

  const Settings settings_;
  // Every worker not joined yet is in one of three lists, guarded by mutex_.
  std::mutex mutex_;
  Workers busy_;                          // a task each
  Workers idle_;                          // waiting for a task, the one that finished last first
  Workers ended_;                         // at most one: retired, its thread ending, not joined yet
  bool ending_ = false;                   // Stop ends every worker
  std::condition_variable all_returned_;  // Stop waits here for busy_ to empty
};

}  // namespace korvel::platform
