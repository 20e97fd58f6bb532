// What a stream socket does the same way on every system: it moves, and the moved-from
// object no longer owns the socket.
#include "platform/Socket.h"

#include <utility>

namespace korvel::platform {

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : socket_(std::exchange(other.socket_, kNoSocket)),
      call_state_(other.call_state_.exchange(kFree)) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
  if (this != &other) {
    Close();
    socket_ = std::exchange(other.socket_, kNoSocket);
    call_state_ = other.call_state_.exchange(kFree);
  }
  return *this;
}

}  // namespace korvel::platform
