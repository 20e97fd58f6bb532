#include "host/Connection.h"

#include <sys/socket.h>

#include <algorithm>

#include "host/RequestFraming.h"

std::string TConnection::ReadRequest() {
  std::string request;
  char buffer[4096];
  for (;;) {
    asio::error_code ec;
    const size_t got = socket_.receive(asio::buffer(buffer), 0, ec);
    if (ec) throw std::runtime_error("connection closed before the request ended");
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
  asio::error_code ec;
  asio::write(socket_, asio::buffer(frame), ec);
}

void TConnection::Close() {
  if (!socket_.is_open()) return;
  asio::error_code ec;
  // Discard what already arrived after the request, so closing sends FIN, not RST,
  // and the peer is sure to read the reply.
  char sink[4096];
  for (int i = 0; i < 16; ++i)
    if (::recv(socket_.native_handle(), sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
  socket_.close(ec);
}
