// The multi-threaded TCP listener: listens on all local IPv4 addresses on one port and
// serves each accepted connection on a worker thread of its own for as long as it lasts.
// No greeting, no read time-out. A peer the admission check refuses, and a connection
// beyond the number one address may hold open at once, are closed at once, before any
// worker takes them.
//
// Workers are kept: one that has served its connection waits for the next, which goes to
// the worker that finished last; a thread is made only when none waits. Up to
// kIdleWorkersKept wait for as long as it takes, the others end after kIdleLinger without
// a connection. Thread-local state (the text converters) therefore lives as long as a
// worker, not a connection. The accept loop never waits for a thread to end.
//
// Start and Stop are called from one thread (the window thread).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

  static constexpr size_t kIdleWorkersKept = 8;
  static constexpr std::chrono::seconds kIdleLinger{2};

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

  // Stops accepting, ends every open connection, silent ones too (on both systems), and
  // joins every worker once its handler has returned. Idempotent.
  void Stop();

  bool Active() const { return accept_thread_.joinable(); }
  // The port actually listened on.
  uint16_t Port() const { return port_; }
  // Workers still serving their connection (its handler has not returned yet).
  size_t OpenConnections();
  // Worker threads not joined yet: those serving, those waiting for a connection, and at
  // most one that ended on its own since.
  size_t WorkerThreads();

 private:
  struct Worker;
  using TWorkers = std::list<Worker>;
  struct Worker {
    korvel::platform::WorkerThread thread;
    // The connection handed over, until the worker has served it; Stop aborts it.
    std::optional<TConnection> connection;
    korvel::platform::PeerAddress peer;
    // A connection was handed over, or workers end. Shared, so that the accept loop may
    // signal it after leaving the lock, when the worker may already be gone.
    std::shared_ptr<std::condition_variable> handed = std::make_shared<std::condition_variable>();
    TWorkers::iterator self;  // the worker's place in whichever list holds it
  };
  using TPeerKey = std::pair<korvel::platform::PeerAddress::Family, std::array<uint8_t, 16>>;

  // With workers_mutex_ held: counts the worker's connection off its peer's open ones.
  void ForgetConnection(const Worker& worker);

  void AcceptLoop();
  // Hands the accepted connection to a waiting worker or to a new one; false when the
  // peer holds its share of connections already (the connection is then closed).
  bool Dispatch(TConnection& connection, const korvel::platform::PeerAddress& peer);
  // The worker thread's body: serves connections until the workers end or it retires.
  void ServeConnections(Worker& worker);
  // With `lock` on workers_mutex_: waits until the worker has a connection (true) or is
  // to end (false): Stop ends every worker, and one beyond kIdleWorkersKept that waited
  // kIdleLinger retires into ended_, joining the one that retired before it.
  bool AwaitConnection(std::unique_lock<std::mutex>& lock, Worker& worker);

  std::unique_ptr<korvel::platform::ListeningSocket> listener_;
  TExecute execute_;
  TAdmit admit_;
  size_t per_peer_limit_ = 0;
  TOverLimit over_limit_;
  std::thread accept_thread_;
  std::atomic<bool> stopping_{false};
  uint16_t port_ = 0;
  // Every worker not joined yet is in one of three lists, guarded by workers_mutex_.
  std::mutex workers_mutex_;
  TWorkers serving_;     // a connection each
  TWorkers idle_;        // waiting for a connection, the one that finished last first
  TWorkers ended_;       // at most one: retired, its thread ending, not joined yet
  bool ending_ = false;  // Stop ends every worker
  std::condition_variable all_served_;        // Stop waits here for serving_ to empty
  std::map<TPeerKey, size_t> open_per_peer_;  // open connections of each address
};
