#include "server/TcpServer.h"

#include <optional>
#include <stdexcept>

namespace {

using korvel::platform::ListeningSocket;
using korvel::platform::PeerAddress;

// A request's deepest path (XML parsing, the record store, a back end) needs far less;
// 1 MiB is also what the server's threads get on Windows. The process default (8 MiB)
// overflows the C library's cache of thread stacks at a few dozen connections, and every
// connection then maps and unmaps a fresh stack.
constexpr size_t kWorkerStackBytes = 1 << 20;

// How long the accept loop rests when it cannot take a connection (descriptors or
// memory run out) and no idle connection can make room, instead of spinning on the error;
// connections wait in the queue.
constexpr auto kShortageRest = std::chrono::milliseconds(100);
// How long it rests while a connection given up for a descriptor is being closed.
constexpr auto kClosingRest = std::chrono::milliseconds(1);

// A served connection, closed as the task that served it goes: the pool lets a task's
// captures go once its worker waits again, so the close never keeps the next connection
// from the warm thread.
struct TClosedAtEnd {
  std::optional<TConnection> connection;
  TClosedAtEnd() = default;
  TClosedAtEnd(const TClosedAtEnd&) = delete;
  TClosedAtEnd& operator=(const TClosedAtEnd&) = delete;
  ~TClosedAtEnd() {
    if (connection) connection->Close();
  }
};

}  // namespace

TTCPServer::TTCPServer()
    : pool_({.stack_bytes = kWorkerStackBytes,
             .idle_kept = kIdleWorkersKept,
             .idle_linger = kIdleLinger}) {}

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
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void TTCPServer::LimitConnections(size_t per_peer, size_t total, TAtCap at_cap) {
  per_peer_limit_ = per_peer;
  total_limit_ = total;
  at_cap_ = std::move(at_cap);
}

void TTCPServer::HoldAcceptingUntil(std::function<void()> ready) { ready_ = std::move(ready); }

void TTCPServer::AcceptLoop() {
  if (ready_) ready_();
  while (!stopping_) {
    ListeningSocket::AcceptFailure failure{};
    std::optional<ListeningSocket::Accepted> accepted = listener_->Accept(failure);
    if (!accepted) {
      if (stopping_) break;
      if (failure != ListeningSocket::AcceptFailure::kShortage) continue;
      // Out of descriptors: a connection that sends nothing gives its own back, so the
      // next one queued (perhaps the PMS) can be taken. One at a time: while a connection
      // given up is still being closed, its descriptor is on its way.
      bool room_coming = false, made_room = false;
      size_t open_now = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        room_coming = open_.size() > counted_;
        if (!room_coming) made_room = AbandonIdleLongest(nullptr);
        open_now = counted_;
      }
      if (made_room && at_cap_) at_cap_(PeerAddress{}, TCap::kTotal, open_now);
      if (!room_coming && !made_room) std::this_thread::sleep_for(kShortageRest);
      if (room_coming) std::this_thread::sleep_for(kClosingRest);
      continue;
    }
    if (admit_ && !admit_(accepted->peer)) continue;  // the socket closes with `accepted`
    if (stopping_) break;
    const TCapsMet met = Dispatch(TConnection(std::move(accepted->socket)), accepted->peer);
    if (!at_cap_) continue;
    if (met.per_peer) at_cap_(accepted->peer, TCap::kPerPeer, per_peer_limit_);
    if (met.total) at_cap_(accepted->peer, TCap::kTotal, total_limit_);
  }
}

TTCPServer::TCapsMet TTCPServer::Dispatch(TConnection connection, const PeerAddress& peer) {
  const TPeerKey key{peer.family, peer.bytes};
  TCapsMet met;
  TOpenList::iterator open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto counted = counted_per_peer_.find(key);
    if (per_peer_limit_ > 0 && counted != counted_per_peer_.end() &&
        counted->second >= per_peer_limit_) {
      met.per_peer = true;
      // Closed with `connection` when every connection of the address is busy.
      if (!AbandonIdleLongest(&key)) return met;
    }
    if (total_limit_ > 0 && counted_ >= total_limit_) {
      met.total = true;
      if (!AbandonIdleLongest(nullptr)) return met;
    }
    ++counted_per_peer_[key];
    ++counted_;
    open = open_.insert(open_.end(), Open{std::move(connection), key});
  }
  try {
    pool_.Post([this, open, closed_at_end = std::make_shared<TClosedAtEnd>()] {
      execute_(open->connection);
      closed_at_end->connection.emplace(Unlist(open));
    });
  } catch (const std::exception&) {
    // No memory or thread to serve it: the connection is refused, its socket closed, and
    // the listener goes on.
    Unlist(open).Close();
  }
  return met;
}

bool TTCPServer::AbandonIdleLongest(const TPeerKey* peer) {
  for (Open& open : open_) {
    if (open.abandoned || (peer && open.peer != *peer)) continue;
    if (!open.connection.AbandonIfNoRequestYet()) continue;
    Uncount(open);
    open.abandoned = true;
    return true;
  }
  return false;
}

void TTCPServer::Uncount(Open& open) {
  if (open.abandoned) return;
  --counted_;
  const auto counted = counted_per_peer_.find(open.peer);
  if (counted != counted_per_peer_.end() && --counted->second == 0)
    counted_per_peer_.erase(counted);
}

TConnection TTCPServer::Unlist(TOpenList::iterator open) {
  std::lock_guard<std::mutex> lock(mutex_);
  Uncount(*open);
  TConnection connection(std::move(open->connection));
  open_.erase(open);
  return connection;
}

size_t TTCPServer::OpenConnections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.size();
}

void TTCPServer::Stop() {
  if (!accept_thread_.joinable()) return;
  stopping_ = true;
  // Wakes the blocking accept; the listener is closed once its thread has left.
  listener_->Shutdown();
  accept_thread_.join();
  listener_.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Open& open : open_) open.connection.Abort();
  }
  // Every handler returns now that what it waits on has failed.
  pool_.Stop();
}
