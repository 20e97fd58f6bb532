#include "server/Connection.h"

#include <algorithm>

#include "server/RequestFraming.h"

std::string TConnection::ReadRequest() {
  std::string request;
  char buffer[4096];
  for (;;) {
    const std::ptrdiff_t got = socket_.Receive(buffer, sizeof buffer);
    if (got <= 0) throw std::runtime_error("connection closed before the request ended");
    // Whatever came after the NUL is dropped here, as Close drops what comes later.
    const char* nul = std::find(buffer, buffer + got, '\0');
    request.append(buffer, static_cast<size_t>(nul - buffer));
    if (request.size() > kMaxRequestBytes) throw std::runtime_error("request too long");
    if (nul == buffer + got) continue;
    int awaiting = kAwaitingRequest;
    if (!state_.compare_exchange_strong(awaiting, kRequestRead))
      throw std::runtime_error("connection abandoned before its request ended");
    return request;
  }
}

bool TConnection::AbandonIfNoRequestYet() {
  int awaiting = kAwaitingRequest;
  if (!state_.compare_exchange_strong(awaiting, kAbandoned)) return false;
  socket_.Abort();
  return true;
}

void TConnection::WriteReply(const std::string& utf8) {
  std::string frame = utf8;
  frame.push_back('\0');
  socket_.SendAll(frame.data(), frame.size());
}

void TConnection::Close() {
  if (socket_.Handle() == korvel::platform::kNoSocket) return;
  // Discard what already arrived after the request, so closing sends FIN, not RST,
  // and the peer is sure to read the reply.
  socket_.DiscardArrived();
  socket_.Close();
}
