// A joinable thread whose stack size is chosen by its maker; std::thread always takes the
// process default (8 MiB on Linux), and a listener that makes a thread per connection
// pays for that in address space, stack caching and page-table work.
//
// Like std::thread: join it before it is destroyed (destroying a joinable one
// terminates the program). Made and joined from any thread, one owner at a time.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <memory>
#include <utility>

class TWorkerThread {
 public:
  TWorkerThread() = default;
  // Runs `body()` on a new thread with a stack of `stack_bytes`; `body` may be move-only
  // and is destroyed on that thread. Throws std::system_error when the thread cannot be
  // made (`body` is then destroyed unrun).
  template <class Body>
  TWorkerThread(size_t stack_bytes, Body body) {
    Launch(stack_bytes, std::make_unique<TBodyOf<Body>>(std::move(body)));
  }
  ~TWorkerThread();
  TWorkerThread(TWorkerThread&& other) noexcept;
  TWorkerThread& operator=(TWorkerThread&& other) noexcept;

  bool joinable() const { return joinable_; }
  void join();
  // Joins the thread only if it has already ended; true when it is joined (or was not
  // joinable), false while it still runs.
  bool try_join();

 private:
  struct TBody {
    virtual ~TBody() = default;
    virtual void Run() = 0;
  };
  template <class Body>
  struct TBodyOf final : TBody {
    explicit TBodyOf(Body b) : body(std::move(b)) {}
    void Run() override { body(); }
    Body body;
  };

  void Launch(size_t stack_bytes, std::unique_ptr<TBody> body);
  static void* Start(void* body);

  pthread_t thread_{};
  bool joinable_ = false;
};
