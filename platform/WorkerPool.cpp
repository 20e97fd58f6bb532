#include "platform/WorkerPool.h"

#include <iterator>
#include <utility>

namespace korvel::platform {

void WorkerPool::Post(std::function<void()> task) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!idle_.empty()) {
    Worker& worker = idle_.front();
    busy_.splice(busy_.end(), idle_, idle_.begin());
    worker.task = std::move(task);
    // Signalled after the lock is released, or the woken worker would at once wait for
    // the lock this thread still holds. By then the worker may have run the task, retired
    // and been freed: the signal goes through a reference of its own.
    const std::shared_ptr<std::condition_variable> handed = worker.handed;
    lock.unlock();
    handed->notify_one();
    return;
  }
  Worker& worker = busy_.emplace_back();
  worker.self = std::prev(busy_.end());
  worker.task = std::move(task);
  lock.unlock();
  try {
    // Made outside the lock: making a thread takes long, and every finishing worker needs
    // the lock. A worker retires only once its thread is stored, and Stop never runs beside
    // Post, so nobody joins the thread before it is stored.
    WorkerThread thread(settings_.stack_bytes, [this, &worker] { RunTasks(worker); });
    lock.lock();
    worker.thread = std::move(thread);
  } catch (...) {
    lock.lock();
    std::function<void()> unrun = std::move(worker.task);
    busy_.erase(worker.self);
    lock.unlock();
    throw;
  }
}

void WorkerPool::RunTasks(Worker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (AwaitTask(lock, worker)) {
    std::function<void()> task = std::move(worker.task);
    worker.task = nullptr;
    lock.unlock();
    task();
    // Listed as waiting before the task's captures go, so the next task may come to this
    // warm thread while they are released.
    lock.lock();
    idle_.splice(idle_.begin(), busy_, worker.self);
    if (ending_ && busy_.empty()) all_returned_.notify_one();
    lock.unlock();
    task = nullptr;
    lock.lock();
  }
}

bool WorkerPool::AwaitTask(std::unique_lock<std::mutex>& lock, Worker& worker) {
  while (!worker.task) {
    if (ending_) return false;
    const bool waited_long =
        worker.handed->wait_for(lock, settings_.idle_linger) == std::cv_status::timeout;
    // A worker whose thread Post has not stored yet stays: it must not be joined, and
    // freed, before that.
    if (waited_long && !worker.task && !ending_ && idle_.size() > settings_.idle_kept &&
        worker.thread.joinable()) {
      Workers previous;
      previous.splice(previous.end(), ended_);
      ended_.splice(ended_.end(), idle_, worker.self);
      lock.unlock();
      // That one left the lock for good before this one took it: its join waits only for
      // its return.
      for (Worker& retired : previous) retired.thread.join();
      return false;
    }
  }
  return true;
}

std::size_t WorkerPool::Busy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_.size();
}

std::size_t WorkerPool::Threads() {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_.size() + idle_.size() + ended_.size();
}

void WorkerPool::Stop() {
  Workers workers;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ending_ = true;
    for (Worker& worker : idle_) worker.handed->notify_one();
    // Once every task has returned, no worker moves between the lists any more.
    all_returned_.wait(lock, [this] { return busy_.empty(); });
    workers.splice(workers.end(), idle_);
    workers.splice(workers.end(), ended_);
  }
  for (Worker& worker : workers) worker.thread.join();
  std::lock_guard<std::mutex> lock(mutex_);
  ending_ = false;
}

}  // namespace korvel::platform
