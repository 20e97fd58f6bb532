#include "host/TcpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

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
  auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(io_context_);
  asio::error_code ec;
  const asio::ip::tcp::endpoint endpoint(asio::ip::tcp::v4(), port);
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (ec == asio::error::address_in_use)
    throw std::runtime_error("Could not bind socket. Address and port are already in use.");
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("Could not listen on port " + std::to_string(port) + ": " +
                             ec.message() + ".");
  port_ = acceptor->local_endpoint().port();
  acceptor_ = std::move(acceptor);
  stopping_ = false;
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void TTCPServer::AcceptLoop() {
  while (!stopping_) {
    // A plain descriptor: an Asio socket would register each connection with a reactor
    // that no blocking worker uses, two more system calls per connection.
    sockaddr_storage peer{};
    socklen_t peer_length = sizeof peer;
    const int fd = ::accept4(acceptor_->native_handle(), reinterpret_cast<sockaddr*>(&peer),
                             &peer_length, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) break;
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(kShortageRest);
      continue;
    }
    if (admit_ && !admit_(peer)) {
      ::close(fd);
      continue;
    }
    TConnection connection(fd);
    if (stopping_) break;
    Reap(false);
    auto slot = workers_.end();
    try {
      Worker* worker = nullptr;
      {
        std::lock_guard<std::mutex> lock(workers_mutex_);
        slot = workers_.emplace(workers_.end());
        worker = &*slot;
        worker->fd = fd;
      }
      // Made outside the lock: making a thread takes long, and every finishing worker
      // needs the lock. Only this thread joins workers, and it stores the thread first.
      TWorkerThread thread(kWorkerStackBytes,
                           [this, worker, connection = std::move(connection)]() mutable {
                             Serve(*worker, connection);
                           });
      std::lock_guard<std::mutex> lock(workers_mutex_);
      worker->thread = std::move(thread);
    } catch (const std::exception&) {
      // No memory or thread to serve it: the connection is refused, its socket closed
      // with the thread's function, and the listener goes on.
      std::lock_guard<std::mutex> lock(workers_mutex_);
      if (slot != workers_.end()) workers_.erase(slot);
    }
  }
}

void TTCPServer::Serve(Worker& worker, TConnection& connection) {
  execute_(connection);
  {
    // Unlisted before it is closed, so Stop never shuts down a reused number; the close
    // itself stays outside the lock that every worker and the accept loop take.
    std::lock_guard<std::mutex> lock(workers_mutex_);
    worker.fd = -1;
    worker.done = true;
  }
  connection.Close();
}

void TTCPServer::Reap(bool all) {
  std::list<Worker> finished;
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      auto next = std::next(it);
      if (all || it->done) finished.splice(finished.end(), workers_, it);
      it = next;
    }
  }
  if (all) {
    for (Worker& worker : finished) worker.thread.join();
    return;
  }
  // The accept loop must not wait for a worker that has served its connection but is
  // still on its way out: it is joined on a later round.
  finished.remove_if([](Worker& worker) { return worker.thread.try_join(); });
  std::lock_guard<std::mutex> lock(workers_mutex_);
  workers_.splice(workers_.end(), finished);
}

size_t TTCPServer::OpenConnections() {
  std::lock_guard<std::mutex> lock(workers_mutex_);
  size_t open = 0;
  for (const Worker& worker : workers_) open += !worker.done;
  return open;
}

void TTCPServer::Stop() {
  if (!accept_thread_.joinable()) return;
  stopping_ = true;
  // Wakes the blocking accept; the acceptor is closed once its thread has left.
  ::shutdown(acceptor_->native_handle(), SHUT_RDWR);
  accept_thread_.join();
  asio::error_code ec;
  acceptor_->close(ec);
  acceptor_.reset();
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    for (Worker& worker : workers_)
      if (worker.fd >= 0) ::shutdown(worker.fd, SHUT_RDWR);
  }
  Reap(true);
}
