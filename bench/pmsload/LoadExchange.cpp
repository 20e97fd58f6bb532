/*
 * Makes one timed exchange over a blocking IPv4 socket. ConnectTo opens the socket with its
 * time-outs, and LoadExchange sends the framed request, gathers bytes up to the first NUL and then
 * reads until the server closes. ResolveServer gives the address both take. A result starts as
 * kError and is raised to kMissing or kReply only on the paths that reach them.
 */
#include "bench/pmsload/LoadExchange.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/posix/UniqueFd.h"

namespace {

using Clock = std::chrono::steady_clock;

// Splits the milliseconds into whole seconds and microseconds: 2500 ms gives tv_sec 2 and tv_usec
// 500000, applied to every send and recv.
void SetTimeouts(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

int ConnectTo(const sockaddr_in& server, std::chrono::milliseconds timeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  SetTimeouts(fd, timeout);
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) return fd;
    // Only a connect interrupted by a signal is tried again; any other failure closes the socket
    // and gives -1.
    if (errno != EINTR) break;
  }
  ::close(fd);
  return -1;
}

LoadResult LoadExchange(const sockaddr_in& server, const std::string& framed,
                        std::chrono::milliseconds timeout) {
  LoadResult result;
  // The latency clock starts before the connect, so connection set-up is part of it.
  const auto start = Clock::now();
  const korvel::UniqueFd socket(ConnectTo(server, timeout));
  if (socket.fd() < 0) return result;

  for (size_t sent = 0; sent < framed.size();) {
    const ssize_t n = ::send(socket.fd(), framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (errno == EPIPE || errno == ECONNRESET) {
      result.outcome = LoadOutcome::kMissing;
      return result;
    } else if (errno != EINTR) {
      return result;
    }
  }

  // Each recv appends to the reply and the whole reply is searched for the NUL, so a NUL in a
  // later chunk is found; bytes after it are dropped by the resize.
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n > 0) {
      result.reply.append(buffer, static_cast<size_t>(n));
      const size_t nul = result.reply.find('\0');
      if (nul == std::string::npos) continue;
      result.latency = Clock::now() - start;
      result.reply.resize(nul);
      result.outcome = LoadOutcome::kReply;
      break;
    }
    if (n == 0 || errno == ECONNRESET) {
      result.outcome = LoadOutcome::kMissing;
      return result;
    }
    if (errno != EINTR) return result;
  }
  // The server closes right after the reply; waiting for it leaves the closed
  // connection's TIME_WAIT on the server's side, as with a real PMS.
  while (::recv(socket.fd(), buffer, sizeof buffer, 0) > 0) {
  }
  return result;
}

// Only the first IPv4 result is used; its port is zero without a service, so the given port is
// written in.
sockaddr_in ResolveServer(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0)
    throw std::runtime_error(host + ": " + ::gai_strerror(rc));
  sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}
