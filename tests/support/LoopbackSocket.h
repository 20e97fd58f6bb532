// Plain sockets for tests on loopback: a connected client, a port held by a test so that
// nobody else can take it. Header-only; every call throws std::runtime_error on failure.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/posix/UniqueFd.h"

namespace korvel_test {

inline sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A stream socket connected to 127.0.0.1:`port`.
inline korvel::UniqueFd ConnectLoopback(uint16_t port) {
  korvel::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = LoopbackAddress(port);
  if (fd.fd() < 0 ||
      ::connect(fd.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error(std::string("connect failed: ") + std::strerror(errno));
  return fd;
}

// Writes all of `bytes`; false when the peer is gone.
inline bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A port of its own that a test holds: bound on all IPv4 addresses, listening unless
// `listen` is false (then a connection to it is refused).
class HeldPort {
 public:
  explicit HeldPort(bool listen = true) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    if (fd_.fd() < 0 || ::bind(fd_.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (listen && ::listen(fd_.fd(), 1) != 0) ||
        ::getsockname(fd_.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error(std::string("cannot hold a port: ") + std::strerror(errno));
    port_ = ntohs(address.sin_port);
  }
  uint16_t Port() const { return port_; }

 private:
  korvel::UniqueFd fd_;
  uint16_t port_ = 0;
};

}  // namespace korvel_test
