#include "host/Connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/RequestFraming.h"

TConnection::TConnection(TConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TConnection::~TConnection() {
  if (fd_ >= 0) ::close(fd_);
}

std::string TConnection::ReadRequest() {
  std::string request;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("connection closed before the request ended");
    // Whatever came after the NUL is dropped here, as Close drops what comes later.
    const char* nul = std::find(buffer, buffer + got, '\0');
    request.append(buffer, static_cast<size_t>(nul - buffer));
    if (request.size() > kMaxRequestBytes) throw std::runtime_error("request too long");
    if (nul != buffer + got) return request;
  }
}

void TConnection::WriteReply(const std::string& utf8) {
  std::string frame = utf8;
  frame.push_back('\0');
  for (size_t sent = 0; sent < frame.size();) {
    const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void TConnection::Close() {
  if (fd_ < 0) return;
  // Discard what already arrived after the request, so closing sends FIN, not RST,
  // and the peer is sure to read the reply.
  char sink[4096];
  for (int i = 0; i < 16; ++i)
    if (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
  ::close(std::exchange(fd_, -1));
}
