/*
 * Starts a thread with a chosen stack size through pthreads and hands it a heap Body, which the
 * thread runs and then deletes. The pthread_t is kept as an integer in thread_, and the
 * static_assert checks that it fits. join waits for the thread once.
 */
#include "platform/WorkerThread.h"

#include <pthread.h>

#include <system_error>

namespace korvel::platform {
namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

// The attributes of one thread, destroyed on every path.
class Attributes {
 public:
  explicit Attributes(std::size_t stack_bytes) {
    pthread_attr_init(&attr_);
    pthread_attr_setstacksize(&attr_, stack_bytes);
  }
  ~Attributes() { pthread_attr_destroy(&attr_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  const pthread_attr_t* get() const { return &attr_; }

 private:
  pthread_attr_t attr_;
};

// Takes ownership of the Body, so it is deleted after Run returns.
void* Start(void* body) {
  const std::unique_ptr<WorkerThread::Body> owned(static_cast<WorkerThread::Body*>(body));
  owned->Run();
  return nullptr;
}

}  // namespace

void WorkerThread::Launch(std::size_t stack_bytes, std::unique_ptr<Body> body) {
  const Attributes attributes(stack_bytes);
  pthread_t thread{};
  // If pthread_create fails, `body` still owns the Body and frees it as the exception leaves. Only
  // success releases it to Start.
  if (const int rc = pthread_create(&thread, attributes.get(), Start, body.get()); rc != 0)
    throw std::system_error(rc, std::generic_category(), "pthread_create");
  body.release();  // the thread owns it now
  thread_ = static_cast<std::uintptr_t>(thread);
  joinable_ = true;
}

void WorkerThread::join() {
  // A second join, or one before Launch, returns at once.
  if (!joinable_) return;
  pthread_join(static_cast<pthread_t>(thread_), nullptr);
  joinable_ = false;
}

}  // namespace korvel::platform
