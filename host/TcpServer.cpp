#include "host/TcpServer.h"

#include <sys/socket.h>

#include <stdexcept>

void TTCPServer::Start(uint16_t port, TExecute execute) {
  Stop();
  execute_ = std::move(execute);
  auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(io_context_);
  asio::error_code ec;
  const asio::ip::tcp::endpoint endpoint(asio::ip::tcp::v4(), port);
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (ec == asio::error::address_in_use)
    throw std::runtime_error("Could not bind socket. Address and port are already in use.");
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("Could not listen on port " + std::to_string(port) + ": " +
                                   ec.message() + ".");
  port_ = acceptor->local_endpoint().port();
  acceptor_ = std::move(acceptor);
  stopping_ = false;
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void TTCPServer::AcceptLoop() {
  while (!stopping_) {
    asio::error_code ec;
    asio::ip::tcp::socket socket(io_context_);
    acceptor_->accept(socket, ec);
    if (stopping_) break;
    if (ec) continue;
    Reap(false);
    std::lock_guard<std::mutex> lock(workers_mutex_);
    workers_.emplace_back();
    Worker* worker = &workers_.back();
    worker->fd = socket.native_handle();
    worker->thread = std::thread([this, worker, s = std::move(socket)]() mutable {
      TConnection connection(std::move(s));
      execute_(connection);
      std::lock_guard<std::mutex> done_lock(workers_mutex_);
      connection.Close();
      worker->fd = -1;
      worker->done = true;
    });
  }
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
  for (Worker& worker : finished) worker.thread.join();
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
