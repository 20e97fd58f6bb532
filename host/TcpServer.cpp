#include "host/TcpServer.h"

#include <chrono>
#include <stdexcept>

namespace {

using korvel::platform::kNoSocket;
using korvel::platform::ListeningSocket;

// A request's deepest path (XML parsing, the record store, a back end) needs far less;
// 1 MiB is also what the server's threads get on Windows. The process default (8 MiB)
// overflows the C library's cache of thread stacks at a few dozen connections, and every
// connection then maps and unmaps a fresh stack.
constexpr size_t kWorkerStackBytes = 1 << 20;

// How long the accept loop rests when it cannot take a connection (descriptors or
// memory run out) instead of spinning on the error; connections wait in the queue.
constexpr auto kShortageRest = std::chrono::milliseconds(100);

}  // namespace

void TTCPServer::Start(uint16_t port, TExecute execute, TAdmit admit) {
  Stop();
  execute_ = std::move(execute);
  admit_ = std::move(admit);
  try {
    listener_ = std::make_unique<ListeningSocket>(port);
  } catch (const korvel::platform::ListenError& error) {
    if (error.AddressInUse())
      throw std::runtime_error("Could not bind socket. Address and port are already in use.");
    throw std::runtime_error("Could not listen on port " + std::to_string(port) + ": " +
                             error.what() + ".");
  }
  port_ = listener_->Port();
  stopping_ = false;
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void TTCPServer::LimitConnectionsPerPeer(size_t limit, TOverLimit over_limit) {
  per_peer_limit_ = limit;
  over_limit_ = std::move(over_limit);
}

void TTCPServer::ForgetConnection(const Worker& worker) {
  const auto open = open_per_peer_.find({worker.peer.family, worker.peer.bytes});
  if (open != open_per_peer_.end() && --open->second == 0) open_per_peer_.erase(open);
}

void TTCPServer::AcceptLoop() {
  while (!stopping_) {
    ListeningSocket::AcceptFailure failure{};
    std::optional<ListeningSocket::Accepted> accepted = listener_->Accept(failure);
    if (!accepted) {
      if (stopping_) break;
      if (failure == ListeningSocket::AcceptFailure::kShortage)
        std::this_thread::sleep_for(kShortageRest);
      continue;
    }
    if (admit_ && !admit_(accepted->peer)) continue;  // the socket closes with `accepted`
    const korvel::platform::SocketHandle socket = accepted->socket.Handle();
    TConnection connection(std::move(accepted->socket));
    if (stopping_) break;
    Reap(false);
    auto slot = workers_.end();
    try {
      Worker* worker = nullptr;
      bool over_limit = false;
      {
        std::lock_guard<std::mutex> lock(workers_mutex_);
        // One client that opens connections without end must not take every descriptor
        // and lock the PMS out: past its share, its connections are closed at once.
        size_t& open = open_per_peer_[{accepted->peer.family, accepted->peer.bytes}];
        over_limit = per_peer_limit_ > 0 && open >= per_peer_limit_;
        if (!over_limit) {
          ++open;
          slot = workers_.emplace(workers_.end());
          worker = &*slot;
          worker->socket = socket;
          worker->peer = accepted->peer;
        }
      }
      if (over_limit) {
        if (over_limit_) over_limit_(accepted->peer, per_peer_limit_);
        continue;  // the socket closes with `connection`
      }
      // Made outside the lock: making a thread takes long, and every finishing worker
      // needs the lock. Only this thread joins workers, and it stores the thread first.
      korvel::platform::WorkerThread thread(
          kWorkerStackBytes, [this, worker, connection = std::move(connection)]() mutable {
            Serve(*worker, connection);
          });
      std::lock_guard<std::mutex> lock(workers_mutex_);
      worker->thread = std::move(thread);
    } catch (const std::exception&) {
      // No memory or thread to serve it: the connection is refused, its socket closed
      // with the thread's function, and the listener goes on.
      std::lock_guard<std::mutex> lock(workers_mutex_);
      if (slot != workers_.end()) {
        ForgetConnection(*slot);
        workers_.erase(slot);
      }
    }
  }
}

void TTCPServer::Serve(Worker& worker, TConnection& connection) {
  execute_(connection);
  {
    // Unlisted before it is closed, so Stop never shuts down a reused number; the close
    // itself stays outside the lock that every worker and the accept loop take.
    std::lock_guard<std::mutex> lock(workers_mutex_);
    worker.socket = kNoSocket;
    ForgetConnection(worker);
  }
  connection.Close();
  // The last step: from here the thread only returns, so joining it never waits long.
  std::lock_guard<std::mutex> lock(workers_mutex_);
  worker.finished = true;
}

void TTCPServer::Reap(bool all) {
  std::list<Worker> ended;
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      auto next = std::next(it);
      if (all || it->finished) ended.splice(ended.end(), workers_, it);
      it = next;
    }
  }
  for (Worker& worker : ended) worker.thread.join();
}

size_t TTCPServer::OpenConnections() {
  std::lock_guard<std::mutex> lock(workers_mutex_);
  size_t open = 0;
  for (const Worker& worker : workers_) open += worker.socket != kNoSocket;
  return open;
}

size_t TTCPServer::Workers() {
  std::lock_guard<std::mutex> lock(workers_mutex_);
  return workers_.size();
}

void TTCPServer::Stop() {
  if (!accept_thread_.joinable()) return;
  stopping_ = true;
  // Wakes the blocking accept; the listener is closed once its thread has left.
  listener_->Shutdown();
  accept_thread_.join();
  listener_.reset();
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    for (Worker& worker : workers_)
      if (worker.socket != kNoSocket) korvel::platform::ShutdownSocket(worker.socket);
  }
  Reap(true);
}
