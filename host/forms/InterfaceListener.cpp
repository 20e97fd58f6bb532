#include "host/forms/InterfaceListener.h"

#include <stdexcept>

#include "host/SysOptionUnit.h"
#include "host/ErrorBox.h"

const char kListenerStopLine[] = "接口监听服务器已经停止。";

int32_t ListenerPortNo(TInterfaceMode mode) {
  switch (mode) {
    case TInterfaceMode::Police:
      return SysOption->PolicePortNo;
    case TInterfaceMode::Member:
      return SysOption->MemberPortNo;
    case TInterfaceMode::Doorlock:
      break;
  }
  return SysOption->DoorlockPortNo;
}

TInterfaceListener::TInterfaceListener(THandlerFactory make_handler, TShowLine show_line)
    : make_handler_(std::move(make_handler)), show_line_(std::move(show_line)) {}

void TInterfaceListener::StartServer() {
  const int32_t port = ListenerPortNo(InterfaceMode);
  show_line_(ListenerStartLine(InterfaceMode));
  try {
    // A value from Option.ini outside the TCP range must not wrap onto another port.
    if (port < 0 || port > 65535)
      throw std::runtime_error("Invalid port number " + std::to_string(port));
    // A running accept loop reads the admission: it is replaced only once that loop ended.
    TCPServer.Stop();
    admission_ = std::make_unique<TClientAdmission>(SysOption->AllowedClients);
    TCPServer.Start(
        static_cast<uint16_t>(port),
        [this](TConnection& connection) { TCPServerExecute(connection, make_handler_); },
        [this](const auto& peer) { return admission_->Admit(peer); });
  } catch (const std::exception& error) {
    ShowErrorBox(error);
  }
}

void TInterfaceListener::StopServer() {
  TCPServer.Stop();
  show_line_(kListenerStopLine);
}
