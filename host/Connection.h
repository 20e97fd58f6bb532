// One accepted PMS connection, used by one worker thread: blocking reads and writes on
// the connection's socket descriptor, which the object owns and closes.
#pragma once

#include <asio.hpp>
#include <stdexcept>
#include <string>

class TConnection {
 public:
  // Takes over `fd`, a connected stream socket in blocking mode.
  explicit TConnection(int fd) : fd_(fd) {}
  // Takes over the descriptor of a connected Asio socket.
  explicit TConnection(asio::ip::tcp::socket socket) : fd_(socket.release()) {}
  TConnection(TConnection&& other) noexcept;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  virtual ~TConnection();

  // Reads the request bytes up to the first NUL; the NUL and any bytes after it that came
  // with it are dropped, never part of a request. Throws std::runtime_error when the peer
  // closes first, on a socket error, or when more than kMaxRequestBytes arrive without a
  // NUL. No time-out.
  virtual std::string ReadRequest();

  // Writes `utf8` and one NUL in a single write. Errors are ignored: the peer may be gone.
  virtual void WriteReply(const std::string& utf8);

  // Ends the connection; safe to call twice.
  void Close();

 protected:
  // No socket: for connections whose reads and writes are overridden.
  TConnection() = default;

 private:
  int fd_ = -1;
};
