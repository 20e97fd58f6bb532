/*
 * Wraps POSIX TCP sockets. ListeningSocket binds an IPv4 port on every interface and hands out
 * StreamSocket connections together with the peer's address. StreamSocket reads, writes the whole
 * of a buffer, drains or closes one connection. Shutdown or Abort ends both directions of a
 * socket, so that a call blocked in accept or receive returns. A listener that has been shut down
 * refuses every later accept.
 */
#include "platform/Socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace korvel::platform {
namespace {

int Fd(SocketHandle socket) { return static_cast<int>(socket); }

// An AF_INET6 peer gives all 16 address bytes. Any other family is read as IPv4 and fills only the
// first 4 bytes.
PeerAddress PeerOf(const sockaddr_storage& peer) {
  PeerAddress address;
  if (peer.ss_family == AF_INET6) {
    address.family = PeerAddress::Family::kIPv6;
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    std::memcpy(address.bytes.data(), &v6.sin6_addr, 16);
  } else {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    std::memcpy(address.bytes.data(), &v4.sin_addr, 4);
  }
  return address;
}

// Ends both directions of `socket` so that a call blocked on it returns; the descriptor
// stays open.
void ShutdownSocket(SocketHandle socket) { ::shutdown(Fd(socket), SHUT_RDWR); }

}  // namespace

// Retries only on EINTR. Returns the byte count, 0 when the peer closed its side, or -1 for any
// other error.
std::ptrdiff_t StreamSocket::Receive(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::recv(Fd(socket_), buffer, capacity, 0);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : got;
  }
}

// Loops until all `size` bytes are out and retries an interrupted send. MSG_NOSIGNAL turns a peer
// that went away into an error return instead of SIGPIPE.
bool StreamSocket::SendAll(const char* bytes, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(Fd(socket_), bytes + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Drops at most 16 reads of 4096 bytes (64 KiB) without waiting. It stops early when nothing is
// left or a read fails.
void StreamSocket::DiscardArrived() {
  char sink[4096];
  for (int i = 0; i < 16; ++i)
    if (::recv(Fd(socket_), sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
}

// Swapping in kNoSocket before closing makes a second Close a no-op rather than a close of a
// reused descriptor.
void StreamSocket::Close() {
  if (socket_ != kNoSocket) ::close(Fd(std::exchange(socket_, kNoSocket)));
}

void StreamSocket::Abort() { ShutdownSocket(socket_); }

ListeningSocket::ListeningSocket(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  const int on = 1;
  // With `port` 0 the system picks the port, and getsockname reads it back into `address` for
  // port_.
  socklen_t length = sizeof address;
  const bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(fd, SOMAXCONN) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (!ok) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw ListenError(std::system_category().message(error), error == EADDRINUSE);
  }
  socket_ = fd;
  port_ = ntohs(address.sin_port);
}

ListeningSocket::~ListeningSocket() { ::close(Fd(socket_)); }

std::optional<ListeningSocket::Accepted> ListeningSocket::Accept(AcceptFailure& failure) {
  // After Shutdown, accept4 is never called again, so the caller sees a shortage rather than a
  // retry.
  if (shut_down_) {
    failure = AcceptFailure::kShortage;
    return std::nullopt;
  }
  sockaddr_storage peer{};
  socklen_t peer_length = sizeof peer;
  const int fd =
      ::accept4(Fd(socket_), reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC);
  if (fd < 0) {
    failure =
        errno == EINTR || errno == ECONNABORTED ? AcceptFailure::kRetry : AcceptFailure::kShortage;
    return std::nullopt;
  }
  return Accepted{StreamSocket(fd), PeerOf(peer)};
}

void ListeningSocket::Shutdown() {
  shut_down_ = true;
  ShutdownSocket(socket_);
}

}  // namespace korvel::platform
