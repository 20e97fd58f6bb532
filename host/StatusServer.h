// The status view: a small HTTP listener beside the PMS channel, on an address and port
// of its own ([SysOption] StatusAddress, StatusPort), answering GET /status (JSON) and
// GET /metrics (Prometheus text) from a fresh report each time, and 404 to anything
// else. It reads nothing a client sends but the request line: no request reaches the
// server's state. Two threads serve it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/StatusReport.h"

class TStatusServer {
 public:
  // Called on a thread of the view for each request; must be safe from any thread.
  using TSnapshot = std::function<TStatusReport()>;

  // Listens on `address`:`port` and serves until destroyed. Throws std::runtime_error
  // naming the address when it cannot listen there (taken, no such address).
  TStatusServer(const std::string& address, int port, TSnapshot snapshot);
  // Stops listening, ends the requests being served and joins the threads.
  ~TStatusServer();
  TStatusServer(const TStatusServer&) = delete;
  TStatusServer& operator=(const TStatusServer&) = delete;

 private:
  struct TListener;
  std::unique_ptr<TListener> listener_;
};
