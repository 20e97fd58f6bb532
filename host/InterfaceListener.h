// The listener of the run's interface mode, as the main window and the headless host
// drive it. Window (main) thread only; SysOption must be set.
//
// StartServer takes the mode's port from SysOption, shows the mode's start line, then
// listens, serving each connection with TCPServerExecute and the mode's handler, to the
// peers that SysOption's AllowedClients admits (TClientAdmission), within the caps of
// MaxConnectionsPerClient and of the process's descriptors. A port that cannot be taken is
// reported with ShowErrorBox and the run goes on unserved. With `before_serving`, no
// connection is taken before it has returned (it runs on the accept thread); peers
// connect meanwhile and wait.
// StopServer ends every open connection, joins its worker, then shows the stop line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/ClientAdmission.h"
#include "host/MessageHandler.h"
#include "host/ModeOperations.h"
#include "host/TcpServer.h"

// The line shown when the listener has been stopped, in every mode.
extern const char kListenerStopLine[];

class TInterfaceListener {
 public:
  using TShowLine = std::function<void(const std::string&)>;

  // `mode` must outlive the listener; its handlers are given `info_memo`.
  TInterfaceListener(const TModeOperations& mode, TInfoMemo* info_memo, TShowLine show_line);
  ~TInterfaceListener() { TCPServer.Stop(); }

  void StartServer(std::function<void()> before_serving = {});
  void StopServer();

  TTCPServer TCPServer;

 private:
  const TModeOperations& mode_;
  TInfoMemo* info_memo_;
  TShowLine show_line_;
  std::unique_ptr<TClientAdmission> admission_;  // made at start, read by the accept loop
};
