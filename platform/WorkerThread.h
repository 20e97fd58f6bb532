// A joinable thread whose stack size is chosen by its maker; std::thread always takes the
// process default (8 MiB on Linux), and a listener that makes a thread per connection
// pays for that in address space, stack caching and page-table work. pthreads on POSIX
// (posix/WorkerThread.cpp), _beginthreadex with a reserved stack on Windows
// (win32/WorkerThread.cpp).
//
// Like std::thread: join it before it is destroyed (destroying a joinable one
// terminates the program). Made and joined from any thread, one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace korvel::platform {

class WorkerThread {
 public:
  WorkerThread() = default;
  // Runs `body()` on a new thread with a stack of `stack_bytes`; `body` may be move-only
  // and is destroyed on that thread. Throws std::system_error when the thread cannot be
  // made (`body` is then destroyed unrun).
  template <class Body>
  WorkerThread(std::size_t stack_bytes, Body body) {
    Launch(stack_bytes, std::make_unique<BodyOf<Body>>(std::move(body)));
  }
  ~WorkerThread();
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;

  bool joinable() const { return joinable_; }
  // Waits for the thread to end.
  void join();

  // Runs a thread body; public only so that the system's thread entry can reach it.
  struct Body {
    virtual ~Body() = default;
    virtual void Run() = 0;
  };

 private:
  template <class F>
  struct BodyOf final : Body {
    explicit BodyOf(F f) : body(std::move(f)) {}
    void Run() override { body(); }
    F body;
  };

  void Launch(std::size_t stack_bytes, std::unique_ptr<Body> body);

  std::uintptr_t thread_ = 0;  // pthread_t or the thread's HANDLE
  bool joinable_ = false;
};

}  // namespace korvel::platform
