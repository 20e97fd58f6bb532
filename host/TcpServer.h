// The multi-threaded TCP listener: listens on all local IPv4 addresses on one port and
// serves each accepted connection on a worker thread of its own. No greeting, no read
// time-out. A peer the admission check refuses, and a connection beyond the number one
// address may hold open at once, are closed at once, before any thread is made for them.
//
// Start and Stop are called from one thread (the window thread).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "host/Connection.h"
#include "platform/PeerAddress.h"
#include "platform/Socket.h"
#include "platform/WorkerThread.h"

class TTCPServer {
 public:
  using TExecute = std::function<void(TConnection&)>;
  // Called on the accept thread with the peer's address; false closes the connection.
  using TAdmit = std::function<bool(const korvel::platform::PeerAddress&)>;
  // Called on the accept thread with the address of a connection closed for its address
  // holding `limit` connections already.
  using TOverLimit = std::function<void(const korvel::platform::PeerAddress&, size_t limit)>;

  TTCPServer() = default;
  ~TTCPServer() { Stop(); }
  TTCPServer(const TTCPServer&) = delete;
  TTCPServer& operator=(const TTCPServer&) = delete;

  // Starts listening on `port` (0 picks a free one) and serving connections with
  // `execute`, which runs on the connection's own thread and is followed by the close;
  // an empty `admit` admits every peer. Throws std::runtime_error with the operator's
  // message when the port cannot be taken.
  void Start(uint16_t port, TExecute execute, TAdmit admit = {});
  // How many connections one address may hold open at once (0: no limit), and who hears of
  // one refused for it. Called before Start.
  void LimitConnectionsPerPeer(size_t limit, TOverLimit over_limit);

  // Stops accepting, ends every open connection and joins every worker. Idempotent.
  void Stop();

  bool Active() const { return accept_thread_.joinable(); }
  // The port actually listened on.
  uint16_t Port() const { return port_; }
  // Workers still serving their connection (its handler has not returned yet).
  size_t OpenConnections();
  // Worker threads not joined yet: those serving and those ended since the last accept.
  size_t Workers();

 private:
  struct Worker {
    korvel::platform::WorkerThread thread;
    // The connection's socket while it is open, for Stop to end it.
    korvel::platform::SocketHandle socket = korvel::platform::kNoSocket;
    korvel::platform::PeerAddress peer;
    bool finished = false;  // the thread has nothing left to do but return
  };
  using TPeerKey = std::pair<korvel::platform::PeerAddress::Family, std::array<uint8_t, 16>>;

  // With workers_mutex_ held: counts the worker's connection off its peer's open ones.
  void ForgetConnection(const Worker& worker);

  void AcceptLoop();
  // The worker's whole life: runs execute_, then unlists and closes the connection.
  void Serve(Worker& worker, TConnection& connection);
  // Joins and forgets the finished workers; with `all`, every worker, waiting for each.
  // Called by the accept loop and, once it has stopped, by Stop.
  void Reap(bool all);

  std::unique_ptr<korvel::platform::ListeningSocket> listener_;
  TExecute execute_;
  TAdmit admit_;
  size_t per_peer_limit_ = 0;
  TOverLimit over_limit_;
  std::thread accept_thread_;
  std::atomic<bool> stopping_{false};
  uint16_t port_ = 0;
  std::mutex workers_mutex_;
  std::list<Worker> workers_;
  std::map<TPeerKey, size_t> open_per_peer_;  // open connections of each address
};
