// The listener of the run's interface mode, as the main window and the headless host
// drive it: the PMS channel's listener (server/PmsListener.h) set up from SysOption, its
// lines in the daily log. Window (main) thread only; SysOption must be set.
//
// StartServer takes the mode's port, AllowedClients and MaxConnectionsPerClient from
// SysOption, shows the mode's start line, then listens, serving each connection with the
// mode's handler. A port that cannot be taken is reported with ShowErrorBox and the run
// goes on unserved. With `before_serving`, no connection is taken before it has returned
// (it runs on the accept thread); peers connect meanwhile and wait.
// StopServer ends every open connection, joins its worker, then shows the stop line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/ModeOperations.h"
#include "server/MessageHandler.h"
#include "server/PmsListener.h"

// The line shown when the listener has been stopped, in every mode.
extern const char kListenerStopLine[];

class TInterfaceListener {
 public:
  using TShowLine = std::function<void(const std::string&)>;

  // `mode` must outlive the listener; its handlers are given `info_memo`.
  TInterfaceListener(const TModeOperations& mode, TInfoMemo* info_memo, TShowLine show_line);

  void StartServer(std::function<void()> before_serving = {});
  void StopServer();

  bool Active() const { return listener_.Active(); }
  // The port listened on.
  uint16_t Port() const { return listener_.Port(); }

 private:
  const TModeOperations& mode_;
  TInfoMemo* info_memo_;
  TShowLine show_line_;
  TPmsListener listener_;
};
