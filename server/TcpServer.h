// The multi-threaded TCP listener: listens on all local IPv4 addresses on one port and
// serves each accepted connection on a worker thread of its own for as long as it lasts
// (a korvel::platform::WorkerPool, kIdleWorkersKept of whose threads wait warm without
// end). No greeting, no read time-out. A peer the admission check refuses is closed at
// once, before any worker takes it. The accept loop never waits for a thread to end.
//
// Connections that send nothing never lock a real request out. At a cap (one address
// holding its share of connections, or the whole server near its descriptor limit) the
// connection that has waited longest without sending a whole request is closed, and the new
// one is served; only when every connection under the cap is busy with a request is the new
// one closed instead. When accepting fails for want of descriptors, the connection idle
// longest is closed too, so that the next accept succeeds.
//
// Start, Stop and the set-up calls before Start are called from one thread (the window
// thread).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/PeerAddress.h"
#include "platform/Socket.h"
#include "platform/WorkerPool.h"
#include "server/Connection.h"

class TTCPServer {
 public:
  using TExecute = std::function<void(TConnection&)>;
  // Called on the accept thread with the peer's address; false closes the connection.
  using TAdmit = std::function<bool(const korvel::platform::PeerAddress&)>;
  // The caps on connections open at once.
  enum class TCap {
    kPerPeer,  // one address's share
    kTotal,    // all the server's connections (what its descriptors allow)
  };
  // Called on the accept thread, outside the server's lock, when a connection from `peer`
  // met `cap` of `limit` connections (the one idle longest, or the new one, was closed).
  using TAtCap =
      std::function<void(const korvel::platform::PeerAddress& peer, TCap cap, size_t limit)>;

  static constexpr size_t kIdleWorkersKept = 8;
  static constexpr std::chrono::seconds kIdleLinger{2};

  TTCPServer();
  ~TTCPServer() { Stop(); }
  TTCPServer(const TTCPServer&) = delete;
  TTCPServer& operator=(const TTCPServer&) = delete;

  // Starts listening on `port` (0 picks a free one) and serving connections with
  // `execute`, which runs on the connection's own thread and is followed by the close;
  // an empty `admit` admits every peer. Throws std::runtime_error with the operator's
  // message when the port cannot be taken.
  void Start(uint16_t port, TExecute execute, TAdmit admit = {});
  // How many connections one address, and all together, may hold open at once (0: no cap),
  // and who hears of a connection that met a cap. Called before Start.
  void LimitConnections(size_t per_peer, size_t total, TAtCap at_cap);
  // Called before Start: once listening, the accept loop calls `ready` and takes its first
  // connection when it has returned. Peers connect meanwhile and wait in the queue. Stop
  // waits for `ready` to return.
  void HoldAcceptingUntil(std::function<void()> ready);

  // Stops accepting, ends every open connection, silent ones too (on both systems), and
  // joins every worker once its handler has returned. Idempotent.
  void Stop();

  bool Active() const { return accept_thread_.joinable(); }
  // The port actually listened on.
  uint16_t Port() const { return port_; }
  // Connections whose handler has not returned yet.
  size_t OpenConnections();
  // Worker threads not joined yet: those serving, those waiting for a connection, and at
  // most one that ended on its own since.
  size_t WorkerThreads() { return pool_.Threads(); }

 private:
  using TPeerKey = std::pair<korvel::platform::PeerAddress::Family, std::array<uint8_t, 16>>;
  struct Open {
    TConnection connection;
    TPeerKey peer;
    bool abandoned = false;  // closed to make room: no longer counted against a cap
  };
  using TOpenList = std::list<Open>;  // in the order accepted
  struct TCapsMet {
    bool per_peer = false;
    bool total = false;
  };

  void AcceptLoop();
  // Lists the accepted connection and hands it to a worker, first making room at a cap.
  // Returns the caps met; a connection that found no room is closed.
  TCapsMet Dispatch(TConnection connection, const korvel::platform::PeerAddress& peer);
  // With mutex_ held: abandons the connection accepted first that has sent no whole
  // request yet, of `peer` only when given; false when there is none.
  bool AbandonIdleLongest(const TPeerKey* peer);
  // With mutex_ held: counts `open` off the caps, unless it was abandoned already.
  void Uncount(Open& open);
  // Takes the connection out of the list, so that nothing aborts it while it is closed.
  TConnection Unlist(TOpenList::iterator open);

  std::unique_ptr<korvel::platform::ListeningSocket> listener_;
  TExecute execute_;
  TAdmit admit_;
  std::function<void()> ready_;
  size_t per_peer_limit_ = 0;
  size_t total_limit_ = 0;
  TAtCap at_cap_;
  std::thread accept_thread_;
  std::atomic<bool> stopping_{false};
  uint16_t port_ = 0;
  std::mutex mutex_;  // guards what follows
  TOpenList open_;
  size_t counted_ = 0;                           // connections in open_ not abandoned
  std::map<TPeerKey, size_t> counted_per_peer_;  // the same for each address
  korvel::platform::WorkerPool pool_;
};
