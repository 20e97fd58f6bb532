#include "server/PmsListener.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Process.h"

namespace {

// Descriptors the rest of the program may need beside its connections: the log, the
// record store's files and spool, the encoder's line, the windows.
constexpr size_t kDescriptorsKeptAside = 64;

// How many connections may be open at once before the descriptors run out; 0 for no cap.
size_t ConnectionsTheDescriptorsAllow() {
  const size_t limit = korvel::platform::OpenFileLimit();
  if (limit == 0) return 0;
  return limit > 2 * kDescriptorsKeptAside ? limit - kDescriptorsKeptAside : limit / 2;
}

}  // namespace

void TPmsListener::Start(const TPmsListenerSettings& settings, THandlerFactory make_handler,
                         std::function<void()> before_serving) {
  // A value from Option.ini outside the TCP range must not wrap onto another port.
  if (settings.port < 0 || settings.port > 65535)
    throw std::runtime_error("Invalid port number " + std::to_string(settings.port));
  // A running accept loop reads the admission and the factory: they are replaced only once
  // that loop ended.
  server_.Stop();
  make_handler_ = std::move(make_handler);
  admission_ = std::make_unique<TClientAdmission>(settings.allowed_clients, log_);
  server_.LimitConnections(static_cast<size_t>(std::max(settings.max_connections_per_client, 0)),
                           ConnectionsTheDescriptorsAllow(),
                           [this](const auto& peer, TTCPServer::TCap cap, size_t limit) {
                             if (cap == TTCPServer::TCap::kPerPeer)
                               admission_->NoteOverLimit(peer, limit);
                             else
                               admission_->NoteNearDescriptorLimit(limit);
                           });
  server_.HoldAcceptingUntil(std::move(before_serving));
  server_.Start(
      static_cast<uint16_t>(settings.port),
      [this](TConnection& connection) { TCPServerExecute(connection, make_handler_); },
      [this](const auto& peer) { return admission_->Admit(peer); });
}
