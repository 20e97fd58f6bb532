#include "host/StatusHttp.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// A status view serves a monitor and a person now and then: two threads are plenty,
// and a slow client cannot hold one for long.
constexpr size_t kThreads = 2;
constexpr int kTimeoutSeconds = 5;
constexpr int kConnectSeconds = 2;
constexpr int kReplySeconds = 5;

struct TListener {
  httplib::Server server;
  std::thread thread;
};

void* Start(const std::string& address, int port, TStatusHttp::TPage json,
            TStatusHttp::TPage metrics, std::string& error) {
  auto listener = std::make_unique<TListener>();
  httplib::Server& server = listener->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server.set_read_timeout(kTimeoutSeconds, 0);
  server.set_write_timeout(kTimeoutSeconds, 0);
  server.set_keep_alive_max_count(1);
  server.Get("/status", [json](const httplib::Request&, httplib::Response& response) {
    response.set_content(json(), "application/json; charset=utf-8");
  });
  server.Get("/metrics", [metrics](const httplib::Request&, httplib::Response& response) {
    response.set_content(metrics(), "text/plain; version=0.0.4; charset=utf-8");
  });
  if (!server.bind_to_port(address, port)) {
    error = "The status view cannot listen on " + address + ":" + std::to_string(port);
    return nullptr;
  }
  listener->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() only ends a listener that has begun: wait for it, so that Stop never waits for
  // one that has yet to start.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return listener.release();
}

void Stop(void* listening) {
  const std::unique_ptr<TListener> listener(static_cast<TListener*>(listening));
  listener->server.stop();
  listener->thread.join();
}

bool Get(const std::string& host, int port, const std::string& path, int& status, std::string& body,
         std::string& error) {
  httplib::Client client(host, port);
  client.set_connection_timeout(kConnectSeconds, 0);
  client.set_read_timeout(kReplySeconds, 0);
  client.set_write_timeout(kReplySeconds, 0);
  const httplib::Result result = client.Get(path);
  if (!result) {
    error = httplib::to_string(result.error());
    return false;
  }
  status = result->status;
  body = result->body;
  return true;
}

constexpr TStatusHttp kStatusHttp{Start, Stop, Get};

}  // namespace

extern "C" const TStatusHttp* KorvelStatusHttp() { return &kStatusHttp; }
