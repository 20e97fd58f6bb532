// The operator's and the system's requests that the program stop: SIGINT, SIGTERM and
// SIGHUP on POSIX (posix/StopRequests.cpp); Ctrl+C, Ctrl+Break, closing the console, and
// the end of the session (logging off, shutting down) on Windows (win32/StopRequests.cpp),
// which a program that loads user32 learns through a hidden window of this object's own,
// and in a Windows service the service manager's stop and shut-down (ServiceManager.h),
// where a log-off is none.
//
// One instance at a time. From construction on, a stop request no longer ends the process:
// it is kept until someone watches, and the previous handling comes back on destruction.
// On Windows a console close, log-off or shut-down waits (as long as the system lets it)
// until the instance is destroyed, so the program can finish its stop.
#pragma once

#include <functional>
#include <memory>

namespace korvel::platform {

class StopRequests {
 public:
  // Throws std::system_error when the requests cannot be caught.
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Calls `on_stop` once, on a thread of this object's own, for the first stop request,
  // also one that came before this call. Call once; `on_stop` is not called after the
  // destructor has begun.
  void OnStop(std::function<void()> on_stop);

  // What each system's side keeps (posix/ and win32/StopRequests.cpp).
  struct Watch;

 private:
  std::unique_ptr<Watch> watch_;
};

}  // namespace korvel::platform
