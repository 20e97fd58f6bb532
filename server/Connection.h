// One accepted PMS connection, used by one worker thread: blocking reads and writes on
// the connection's socket, which the object owns and closes. Abort and
// AbandonIfNoRequestYet alone may come from another thread.
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/Socket.h"

class TConnection {
 public:
  // Takes over `socket`, connected and in blocking mode.
  explicit TConnection(korvel::platform::StreamSocket socket) : socket_(std::move(socket)) {}
  // Moved only while no other thread reaches either object.
  TConnection(TConnection&& other) noexcept
      : socket_(std::move(other.socket_)), state_(other.state_.load()) {}
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // Reads the request bytes up to the first NUL; the NUL and any bytes after it that came
  // with it are dropped, never part of a request. Throws std::runtime_error when the peer
  // closes first, on a socket error, when more than kMaxRequestBytes arrive without a
  // NUL, or when the connection was abandoned before the NUL came. No time-out.
  std::string ReadRequest();

  // Writes `utf8` and one NUL in a single write. Errors are ignored: the peer may be gone.
  void WriteReply(const std::string& utf8);

  // Ends the connection; safe to call twice.
  void Close();

  // From any thread, while the object lives and is not being closed: a read or write
  // waiting on the peer fails, and so does every later one (StreamSocket::Abort).
  void Abort() { socket_.Abort(); }

  // From any thread, under the same terms as Abort: a connection whose whole request has
  // not been read yet is aborted and true returned, so its ReadRequest fails; once
  // ReadRequest has the request, nothing happens and false is returned. Exactly one of the
  // two wins when they meet.
  bool AbandonIfNoRequestYet();

 private:
  enum State : int { kAwaitingRequest, kRequestRead, kAbandoned };

  korvel::platform::StreamSocket socket_;
  std::atomic<int> state_{kAwaitingRequest};
};
