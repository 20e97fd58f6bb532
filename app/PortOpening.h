// The encoder's port opened on a thread of its own, so that a headless start has its
// listener up while the port opens and beeps (about 25 ms at 9600 baud). The device's
// guard is taken before the constructor returns and held until the port is open: a
// request that needs the encoder meanwhile waits for it, as it would wait for another
// request's card. The end of the object joins the thread.
#pragma once

#include <future>
#include <thread>

class TBaseDoorlock;

class TPortOpening {
 public:
  explicit TPortOpening(TBaseDoorlock& device);
  ~TPortOpening();
  TPortOpening(const TPortOpening&) = delete;
  TPortOpening& operator=(const TPortOpening&) = delete;

  // Returns once the port is open or has failed to open, and its messages are out. Any
  // thread may wait, several at once.
  void Wait() const { opened_.wait(); }

 private:
  std::shared_future<void> opened_;
  std::thread thread_;
};
