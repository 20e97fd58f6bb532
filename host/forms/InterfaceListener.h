// The listener of the run's interface mode, as the main window and the headless host
// drive it. Window (main) thread only; SysOption must be set.
//
// StartServer takes the mode's port from SysOption, shows the mode's start line, then
// listens, serving each connection with TCPServerExecute and the handler factory, to the
// peers that SysOption's AllowedClients admits (TClientAdmission). A port that cannot be
// taken is reported with ShowErrorBox and the run goes on unserved.
// StopServer ends every open connection, joins its worker, then shows the stop line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/ClientAdmission.h"
#include "host/InterfaceMode.h"
#include "host/MessageHandler.h"
#include "host/TcpServer.h"

// The line shown when the listener has been stopped, in every mode.
extern const char kListenerStopLine[];

// The port of `mode` in SysOption.
int32_t ListenerPortNo(TInterfaceMode mode);

class TInterfaceListener {
 public:
  using TShowLine = std::function<void(const std::string&)>;

  TInterfaceListener(THandlerFactory make_handler, TShowLine show_line);
  ~TInterfaceListener() { TCPServer.Stop(); }

  void StartServer();
  void StopServer();

  TTCPServer TCPServer;

 private:
  THandlerFactory make_handler_;
  TShowLine show_line_;
  std::unique_ptr<TClientAdmission> admission_;  // made at start, read by the accept loop
};
