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
    const std::string cause = "port " + std::to_string(port) + ": " + error.what() + ".";
    if (error.AddressInUse())
      throw std::runtime_error("Could not bind socket. Address and port are already in use. " +
                               cause);
    throw std::runtime_error("Could not listen on " + cause);
  }
  port_ = listener_->Port();
  stopping_ = false;
  ending_ = false;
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
    TConnection connection(std::move(accepted->socket));
    if (stopping_) break;
    if (!Dispatch(connection, accepted->peer) && over_limit_)
      over_limit_(accepted->peer, per_peer_limit_);
  }
}

bool TTCPServer::Dispatch(TConnection& connection, const korvel::platform::PeerAddress& peer) {
  Worker* worker = nullptr;
  {
    std::unique_lock<std::mutex> lock(workers_mutex_);
    // One client that opens connections without end must not take every descriptor
    // and lock the PMS out: past its share, its connections are closed at once.
    size_t& open = open_per_peer_[{peer.family, peer.bytes}];
    if (per_peer_limit_ > 0 && open >= per_peer_limit_) return false;
    ++open;
    if (!idle_.empty()) {
      worker = &idle_.front();
      serving_.splice(serving_.end(), idle_, idle_.begin());
      worker->connection.emplace(std::move(connection));
      worker->peer = peer;
      // Signalled after the lock is released, or the woken worker would at once wait for
      // the lock this thread still holds. By then the worker may have served the
      // connection, retired and been freed: the signal goes through a reference of its own.
      const std::shared_ptr<std::condition_variable> handed = worker->handed;
      lock.unlock();
      handed->notify_one();
      return true;
    }
    worker = &serving_.emplace_back();
    worker->self = std::prev(serving_.end());
    worker->connection.emplace(std::move(connection));
    worker->peer = peer;
  }
  try {
    // Made outside the lock: making a thread takes long, and every finishing worker needs
    // the lock. Only Stop joins a worker that has never retired, and only once this loop
    // has ended, so the thread is stored before anyone joins it.
    korvel::platform::WorkerThread thread(kWorkerStackBytes,
                                          [this, worker] { ServeConnections(*worker); });
    std::lock_guard<std::mutex> lock(workers_mutex_);
    worker->thread = std::move(thread);
  } catch (const std::exception&) {
    // No memory or thread to serve it: the connection is refused, its socket closed with
    // the worker, and the listener goes on.
    std::lock_guard<std::mutex> lock(workers_mutex_);
    ForgetConnection(*worker);
    serving_.erase(worker->self);
  }
  return true;
}

void TTCPServer::ServeConnections(Worker& worker) {
  std::unique_lock<std::mutex> lock(workers_mutex_);
  while (AwaitConnection(lock, worker)) {
    lock.unlock();
    execute_(*worker.connection);
    // Unlisted before it is closed, so Stop never aborts a connection being closed, and
    // listed as waiting at once, so the next connection may come to this warm thread.
    lock.lock();
    TConnection served(std::move(*worker.connection));
    worker.connection.reset();
    ForgetConnection(worker);
    idle_.splice(idle_.begin(), serving_, worker.self);
    if (ending_ && serving_.empty()) all_served_.notify_one();
    lock.unlock();
    served.Close();
    lock.lock();
  }
}

bool TTCPServer::AwaitConnection(std::unique_lock<std::mutex>& lock, Worker& worker) {
  while (!worker.connection) {
    if (ending_) return false;
    const bool waited_long = worker.handed->wait_for(lock, kIdleLinger) == std::cv_status::timeout;
    // A worker whose thread the accept loop has not stored yet stays: it must not be
    // joined, and freed, before that.
    if (waited_long && !worker.connection && !ending_ && idle_.size() > kIdleWorkersKept &&
        worker.thread.joinable()) {
      TWorkers previous;
      previous.splice(previous.end(), ended_);
      ended_.splice(ended_.end(), idle_, worker.self);
      lock.unlock();
      // That one left the lock for good before this one took it: its join waits only for
      // its return.
      for (Worker& retired : previous) retired.thread.join();
      return false;
    }
  }
  return true;
}

size_t TTCPServer::OpenConnections() {
  std::lock_guard<std::mutex> lock(workers_mutex_);
  return serving_.size();
}

size_t TTCPServer::WorkerThreads() {
  std::lock_guard<std::mutex> lock(workers_mutex_);
  return serving_.size() + idle_.size() + ended_.size();
}

void TTCPServer::Stop() {
  if (!accept_thread_.joinable()) return;
  stopping_ = true;
  // Wakes the blocking accept; the listener is closed once its thread has left.
  listener_->Shutdown();
  accept_thread_.join();
  listener_.reset();
  TWorkers workers;
  {
    std::unique_lock<std::mutex> lock(workers_mutex_);
    ending_ = true;
    for (Worker& worker : serving_) worker.connection->Abort();
    for (Worker& worker : idle_) worker.handed->notify_one();
    // Once every handler has returned, no worker moves between the lists any more.
    all_served_.wait(lock, [this] { return serving_.empty(); });
    workers.splice(workers.end(), idle_);
    workers.splice(workers.end(), ended_);
  }
  for (Worker& worker : workers) worker.thread.join();
}
