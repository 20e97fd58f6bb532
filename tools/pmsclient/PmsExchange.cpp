/*
 * Performs one exchange with the interface server under a single deadline computed at the start.
 * Connect tries each resolved address with a non-blocking socket. The request is then sent with a
 * trailing NUL, and bytes are read until the first NUL in the reply. Wait turns the deadline into
 * a fresh poll timeout on each call, so retries after EINTR and later steps get only the time that
 * is left.
 */
#include "tools/pmsclient/PmsExchange.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/posix/UniqueFd.h"

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  // The time is rounded up, so 0.4 ms left waits 1 ms rather than 0; a passed deadline gives 0,
  // which makes poll only check.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd`; false on the time-out.
bool Wait(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A poll error other than EINTR also returns true, leaving the caller's next connect check,
    // send or recv to report it.
    return ready != 0;
  }
}

// A connected non-blocking socket, or -1 with `error` set.
int Connect(const std::string& host, const std::string& port, Clock::time_point deadline,
            std::string& error) {
  addrinfo hints{};
  // With AF_UNSPEC, both IPv4 and IPv6 addresses are tried in the order getaddrinfo returns them.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = host + ":" + port + ": " + ::gai_strerror(rc);
    return -1;
  }
  // This message stays only when no socket could even be created; each failed attempt below
  // overwrites it.
  error = host + ":" + port + ": no address";
  int connected = -1;
  for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    // A non-blocking connect finishes later. Writability marks the end, and SO_ERROR holds its
    // result, which is copied to errno for the message below.
    if (rc != 0 && errno == EINPROGRESS) {
      // The deadline is shared, so after one address times out the remaining ones get only an
      // immediate check.
      if (!Wait(fd, POLLOUT, deadline)) {
        error = host + ":" + port + ": connection timed out";
        ::close(fd);
        continue;
      }
      int so_error = 0;
      socklen_t length = sizeof so_error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &length);
      errno = so_error;
      rc = so_error == 0 ? 0 : -1;
    }
    if (rc == 0) {
      connected = fd;
    } else {
      error = host + ":" + port + ": " + std::strerror(errno);
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  return connected;
}

}  // namespace

// The deadline is fixed here once; connecting, sending and receiving all draw on it.
ExchangeResult Exchange(const std::string& host, const std::string& port,
                        const std::string& request, double timeout_seconds, std::string& reply,
                        std::string& error) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeout_seconds));
  const korvel::UniqueFd socket(Connect(host, port, deadline, error));
  if (socket.fd() < 0) return ExchangeResult::kFailed;

  // The NUL terminates the request on the wire.
  const std::string bytes = request + '\0';
  for (size_t sent = 0; sent < bytes.size();) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE ending the process.
    const ssize_t n = ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EINTR) {
      if (!Wait(socket.fd(), POLLOUT, deadline)) {
        error = "timed out sending the request";
        return ExchangeResult::kFailed;
      }
    } else if (errno == EPIPE || errno == ECONNRESET) {
      return ExchangeResult::kClosed;
    } else {
      error = std::string("sending the request: ") + std::strerror(errno);
      return ExchangeResult::kFailed;
    }
  }

  reply.clear();
  for (;;) {
    if (!Wait(socket.fd(), POLLIN, deadline)) {
      error = "timed out waiting for the reply";
      return ExchangeResult::kFailed;
    }
    char buffer[4096];
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n > 0) {
      reply.append(buffer, static_cast<size_t>(n));
      // The whole accumulated reply is searched each time, and anything after the first NUL is
      // discarded.
      const size_t nul = reply.find('\0');
      if (nul != std::string::npos) {
        reply.resize(nul);
        return ExchangeResult::kReply;
      }
    } else if (n == 0 || errno == ECONNRESET) {
      return ExchangeResult::kClosed;
    } else if (errno != EAGAIN && errno != EINTR) {
      error = std::string("reading the reply: ") + std::strerror(errno);
      return ExchangeResult::kFailed;
    }
  }
}
