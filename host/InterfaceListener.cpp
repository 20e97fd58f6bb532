#include "host/InterfaceListener.h"

#include <stdexcept>

#include "host/ErrorBox.h"
#include "host/SysOptionUnit.h"
#include "platform/Process.h"

const char kListenerStopLine[] = "接口监听服务器已经停止。";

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

TInterfaceListener::TInterfaceListener(const TModeOperations& mode, TInfoMemo* info_memo,
                                       TShowLine show_line)
    : mode_(mode), info_memo_(info_memo), show_line_(std::move(show_line)) {}

void TInterfaceListener::StartServer(std::function<void()> before_serving) {
  const int32_t port = SysOption->*mode_.port_no;
  show_line_(mode_.start_line);
  try {
    // A value from Option.ini outside the TCP range must not wrap onto another port.
    if (port < 0 || port > 65535)
      throw std::runtime_error("Invalid port number " + std::to_string(port));
    // A running accept loop reads the admission: it is replaced only once that loop ended.
    TCPServer.Stop();
    admission_ = std::make_unique<TClientAdmission>(SysOption->AllowedClients);
    TCPServer.LimitConnections(static_cast<size_t>(SysOption->MaxConnectionsPerClient),
                               ConnectionsTheDescriptorsAllow(),
                               [this](const auto& peer, TTCPServer::TCap cap, size_t limit) {
                                 if (cap == TTCPServer::TCap::kPerPeer)
                                   admission_->NoteOverLimit(peer, limit);
                                 else
                                   admission_->NoteNearDescriptorLimit(limit);
                               });
    TCPServer.HoldAcceptingUntil(std::move(before_serving));
    TCPServer.Start(
        static_cast<uint16_t>(port),
        [this](TConnection& connection) {
          TCPServerExecute(connection, [this] { return mode_.make_handler(info_memo_); });
        },
        [this](const auto& peer) { return admission_->Admit(peer); });
  } catch (const std::exception& error) {
    ShowErrorBox(error);
  }
}

void TInterfaceListener::StopServer() {
  TCPServer.Stop();
  show_line_(kListenerStopLine);
}
