/*
 * Starts the listener through the loaded table with two pages, each taking a fresh snapshot for
 * every request. It keeps the handle in TListener, whose destructor stops the listener when the
 * server is destroyed.
 */
#include "host/StatusServer.h"

#include <stdexcept>

#include "host/StatusHttp.h"

struct TStatusServer::TListener {
  explicit TListener(void* listening) : http(listening) {}
  ~TListener() { StatusHttp().stop(http); }
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;

  void* const http;
};

TStatusServer::TStatusServer(const std::string& address, int port, TSnapshot snapshot) {
  std::string error;
  void* const http = StatusHttp().start(
      address, port, [snapshot] { return StatusJson(snapshot()); },
      [snapshot] { return StatusMetrics(snapshot()); }, error);
  if (!http) throw std::runtime_error(error);
  listener_ = std::make_unique<TListener>(http);
}

TStatusServer::~TStatusServer() = default;
