#include "host/Connection.h"

#include <sys/socket.h>

#include <algorithm>

#include "host/RequestFraming.h"

std::string TConnection::ReadRequest() {
  std::string request;
  char buffer[4096];
  for (;;) {
    // Peek first and take only up to the NUL, so nothing after it is consumed.
    asio::error_code ec;
    const size_t seen = socket_.receive(asio::buffer(buffer), asio::socket_base::message_peek, ec);
    if (ec) throw std::runtime_error("connection closed before the request ended");
    const char* nul = std::find(buffer, buffer + seen, '\0');
    const size_t take = (nul == buffer + seen) ? seen : static_cast<size_t>(nul - buffer) + 1;
    const size_t got = asio::read(socket_, asio::buffer(buffer, take), ec);
    if (ec || got != take) throw std::runtime_error("connection closed before the request ended");
    const bool complete = nul != buffer + seen;
    request.append(buffer, complete ? take - 1 : take);
    if (request.size() > kMaxRequestBytes) throw std::runtime_error("request too long");
    if (complete) return request;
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
