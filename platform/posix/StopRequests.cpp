/*
 * Turns SIGINT, SIGTERM and SIGHUP into one stop callback, which runs on a watcher thread rather
 * than in the signal handler. The constructor makes two pipes and installs OnSignal, which only
 * writes a byte to the signal pipe. OnStop starts the thread that waits on both pipes. The
 * destructor restores the earlier handlers, wakes the thread through the end pipe, joins it and
 * closes all four descriptors.
 */
#include "platform/StopRequests.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace korvel::platform {
namespace {

// Read by the handler. It is reset to -1 during destruction, so a late signal's write fails
// instead of reaching a closed descriptor.
volatile sig_atomic_t signal_write_fd = -1;

void OnSignal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; losing this byte loses nothing.
  [[maybe_unused]] const ssize_t n = ::write(signal_write_fd, &byte, 1);
  errno = saved_errno;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

// A signal writes a byte to `signal_pipe`; the destructor writes one to `end_pipe`. The
// watcher thread waits for either.
struct StopRequests::Watch {
  int signal_pipe[2] = {-1, -1};
  int end_pipe[2] = {-1, -1};
  struct sigaction previous[3] = {};
  std::thread watcher;
};

StopRequests::StopRequests() : watch_(std::make_unique<Watch>()) {
  // The signal pipe is non-blocking, so the handler can never stall on a full pipe.
  if (::pipe2(watch_->signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  if (::pipe2(watch_->end_pipe, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(watch_->signal_pipe[0]);
    ::close(watch_->signal_pipe[1]);
    throw std::system_error(error, std::generic_category(), "pipe2");
  }
  signal_write_fd = watch_->signal_pipe[1];
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &watch_->previous[i]);
}

StopRequests::~StopRequests() {
  // The earlier handlers are restored before the write end is forgotten and closed.
  for (int i = 2; i >= 0; --i) ::sigaction(kSignals[i], &watch_->previous[i], nullptr);
  signal_write_fd = -1;
  if (watch_->watcher.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(watch_->end_pipe[1], &byte, 1);
    watch_->watcher.join();
  }
  for (int fd :
       {watch_->signal_pipe[0], watch_->signal_pipe[1], watch_->end_pipe[0], watch_->end_pipe[1]})
    ::close(fd);
}

void StopRequests::OnStop(std::function<void()> on_stop) {
  watch_->watcher = std::thread([watch = watch_.get(), on_stop = std::move(on_stop)] {
    pollfd fds[2] = {{watch->signal_pipe[0], POLLIN, 0}, {watch->end_pipe[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // When both pipes are ready the end byte wins, so a signal arriving during destruction does
    // not run on_stop. The thread polls once, so on_stop runs at most once.
    if (fds[0].revents & POLLIN && !(fds[1].revents & POLLIN)) on_stop();
  });
}

}  // namespace korvel::platform
