/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that writes a byte to a non-blocking pipe,
 * and keeps the previous actions so they can be restored. Wait blocks in poll until that pipe is
 * readable.
 */
#include "host/app/SignalPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

// Set by the constructor and read by OnSignal, which can reach only globals.
volatile sig_atomic_t signal_write_fd = -1;

void OnSignal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; losing this byte loses nothing.
  [[maybe_unused]] const ssize_t n = ::write(signal_write_fd, &byte, 1);
  errno = saved_errno;
}

}  // namespace

TSignalPipe::TSignalPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  signal_write_fd = write_fd_;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previous_int_);
  ::sigaction(SIGTERM, &action, &previous_term_);
  ::sigaction(SIGHUP, &action, &previous_hup_);
}

// The old actions return before the pipe is closed, so later signals no longer reach this
// descriptor.
TSignalPipe::~TSignalPipe() {
  ::sigaction(SIGHUP, &previous_hup_, nullptr);
  ::sigaction(SIGTERM, &previous_term_, nullptr);
  ::sigaction(SIGINT, &previous_int_, nullptr);
  signal_write_fd = -1;
  ::close(read_fd_);
  ::close(write_fd_);
}

void TSignalPipe::Wait() const {
  pollfd readable = {read_fd_, POLLIN, 0};
  // The byte is never read, so once a signal has come every later Wait returns at once; EINTR
  // restarts the poll.
  while (::poll(&readable, 1, -1) < 0 && errno == EINTR) {
  }
}
