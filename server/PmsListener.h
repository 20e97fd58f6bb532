// The PMS channel's listener: TTCPServer on one port, serving each connection with
// TCPServerExecute and a handler made for it, to the peers that the AllowedClients list
// admits (TClientAdmission), within the cap of connections per address and the cap that
// the process's descriptors set. What it has to say (what it admits, connections closed
// at a cap) goes to the log line it is given.
//
// Start and Stop come from one thread (the window thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/ClientAdmission.h"
#include "server/MessageHandler.h"
#include "server/TcpServer.h"

struct TPmsListenerSettings {
  int32_t port = 0;                        // 0 picks a free port
  std::string allowed_clients;             // as TClientAdmission reads it
  int32_t max_connections_per_client = 0;  // 0: no cap per address
};

class TPmsListener {
 public:
  explicit TPmsListener(TLogLine log) : log_(std::move(log)) {}
  ~TPmsListener() { server_.Stop(); }
  TPmsListener(const TPmsListener&) = delete;
  TPmsListener& operator=(const TPmsListener&) = delete;

  // Stops a listener already running, then listens as `settings` say, serving each
  // connection with a handler from `make_handler`. With `before_serving`, no connection
  // is taken before it has returned (it runs on the accept thread); peers connect
  // meanwhile and wait. Throws std::runtime_error with the operator's message when the
  // port is outside TCP's range or cannot be taken; the listener is then not active.
  void Start(const TPmsListenerSettings& settings, THandlerFactory make_handler,
             std::function<void()> before_serving = {});
  // Ends every open connection and joins its worker. Idempotent.
  void Stop() { server_.Stop(); }

  bool Active() const { return server_.Active(); }
  // The port listened on.
  uint16_t Port() const { return server_.Port(); }

 private:
  const TLogLine log_;
  THandlerFactory make_handler_;
  std::unique_ptr<TClientAdmission> admission_;  // made at start, read by the accept loop
  TTCPServer server_;
};
