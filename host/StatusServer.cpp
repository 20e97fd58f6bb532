#include "host/StatusServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// A status view serves a monitor and a person now and then: two threads are plenty,
// and a slow client cannot hold one for long.
constexpr size_t kThreads = 2;
constexpr int kTimeoutSeconds = 5;

}  // namespace

struct TStatusServer::TListener {
  httplib::Server server;
  std::thread thread;
};

TStatusServer::TStatusServer(const std::string& address, int port, TSnapshot snapshot)
    : listener_(std::make_unique<TListener>()) {
  httplib::Server& server = listener_->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server.set_read_timeout(kTimeoutSeconds, 0);
  server.set_write_timeout(kTimeoutSeconds, 0);
  server.set_keep_alive_max_count(1);
  server.Get("/status", [snapshot](const httplib::Request&, httplib::Response& response) {
    response.set_content(StatusJson(snapshot()), "application/json; charset=utf-8");
  });
  server.Get("/metrics", [snapshot](const httplib::Request&, httplib::Response& response) {
    response.set_content(StatusMetrics(snapshot()), "text/plain; version=0.0.4; charset=utf-8");
  });
  if (!server.bind_to_port(address, port))
    throw std::runtime_error("The status view cannot listen on " + address + ":" +
                             std::to_string(port));
  listener_->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() only ends a listener that has begun: wait for it, so that the destructor
  // never waits for one that has yet to start.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TStatusServer::~TStatusServer() {
  listener_->server.stop();
  listener_->thread.join();
}
