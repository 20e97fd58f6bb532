// What a stream socket does the same way on every system: it moves, and the moved-from
// object no longer owns the socket.
#include "platform/Socket.h"

#include <utility>

namespace korvel::platform {

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : socket_(std::exchange(other.socket_, kNoSocket)) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
  if (this != &other) {
    Close();
    socket_ = std::exchange(other.socket_, kNoSocket);
  }
  return *this;
}

}  // namespace korvel::platform
