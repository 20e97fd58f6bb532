/*
 * Starts a POSIX thread with a stack size the caller picks and hands it a type-erased body, which
 * the new thread owns and destroys. The TWorkerThread object only keeps the handle and whether a
 * join is still due, and it ends the program if it is destroyed or overwritten while joinable.
 */
#include "host/WorkerThread.h"

#include <exception>
#include <system_error>
#include <utility>

namespace {

// The attributes of one thread, destroyed on every path.
class Attributes {
 public:
  // Keeps the attribute object only for the pthread_create call; its destructor runs on the
  // throwing path too.
  explicit Attributes(size_t stack_bytes) {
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

}  // namespace

void* TWorkerThread::Start(void* body) {
  // Ownership passes here, so the body is destroyed on the new thread once Run returns.
  const std::unique_ptr<TBody> owned(static_cast<TBody*>(body));
  owned->Run();
  return nullptr;
}

void TWorkerThread::Launch(size_t stack_bytes, std::unique_ptr<TBody> body) {
  const Attributes attributes(stack_bytes);
  // If creation fails, `body` still owns the closure, so it is destroyed unrun as the exception
  // leaves.
  if (const int rc = pthread_create(&thread_, attributes.get(), Start, body.get()); rc != 0)
    throw std::system_error(rc, std::generic_category(), "pthread_create");
  body.release();  // the thread owns it now
  joinable_ = true;
}

TWorkerThread::~TWorkerThread() {
  if (joinable_) std::terminate();
}

TWorkerThread::TWorkerThread(TWorkerThread&& other) noexcept
    : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}

TWorkerThread& TWorkerThread::operator=(TWorkerThread&& other) noexcept {
  if (joinable_) std::terminate();
  thread_ = other.thread_;
  joinable_ = std::exchange(other.joinable_, false);
  return *this;
}

void TWorkerThread::join() {
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

bool TWorkerThread::try_join() {
  // pthread_tryjoin_np returns 0 only when the thread has already ended and been reaped; otherwise
  // joinable_ stays true.
  if (joinable_ && pthread_tryjoin_np(thread_, nullptr) == 0) joinable_ = false;
  return !joinable_;
}
