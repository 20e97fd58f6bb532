// One accepted PMS connection, used by one worker thread.
#pragma once

#include <asio.hpp>
#include <stdexcept>
#include <string>

class TConnection {
 public:
  explicit TConnection(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}
  virtual ~TConnection() = default;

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
  TConnection() : socket_(io_context_) {}

 private:
  asio::io_context io_context_;
  asio::ip::tcp::socket socket_;
};
