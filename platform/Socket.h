// TCP sockets: a listener on all local IPv4 addresses and the connections it accepts, in
// blocking mode. BSD sockets on POSIX (posix/Socket.cpp), Winsock on Windows
// (win32/Socket.cpp, which starts Winsock once, on first use).
//
// Each object owns its socket and closes it when destroyed. One thread uses an object at a
// time, except StreamSocket::Abort and ListeningSocket::Shutdown, which any thread may call
// to wake a call blocked on the socket.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/PeerAddress.h"

namespace korvel::platform {

// The system's socket handle (a descriptor on POSIX, a SOCKET on Windows).
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// One connected stream socket.
class StreamSocket {
 public:
  StreamSocket() = default;
  // Takes over `socket`, a connected stream socket in blocking mode.
  explicit StreamSocket(SocketHandle socket) : socket_(socket) {}
  StreamSocket(StreamSocket&& other) noexcept;
  StreamSocket& operator=(StreamSocket&& other) noexcept;
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;
  ~StreamSocket() { Close(); }

  SocketHandle Handle() const { return socket_; }

  // Waits for bytes and reads at most `capacity` of them: their count, 0 when the peer has
  // closed, -1 on an error. Interrupted calls are retried.
  std::ptrdiff_t Receive(char* buffer, std::size_t capacity);

  // Writes all `size` bytes; false on an error (the peer may be gone). Never raises a
  // signal for a peer that went away.
  bool SendAll(const char* bytes, std::size_t size);

  // Reads and drops what has already arrived, without waiting, a bounded amount, so that
  // closing sends FIN rather than RST and the peer is sure to read what it was sent.
  void DiscardArrived();

  // Closes the socket; safe to call twice.
  void Close();

  // From any thread while the owner uses the object: a call blocked on the socket returns,
  // and every later Receive, SendAll and DiscardArrived fails at once. The caller keeps the
  // object alive and never calls Abort at the same time as Close or a move; the owner
  // still closes it. On POSIX both directions are shut down and the descriptor stays open.
  // Winsock promises to fail a blocked call only when its socket is closed, so on Windows
  // an Abort during a call closes the socket and the owner's Close only forgets it; the
  // call states below make sure the owner never uses the handle once it was closed.
  void Abort();

 private:
  // Windows: how the owner's calls and an Abort meet (win32/Socket.cpp).
  enum CallState : int { kFree, kInCall, kAborted, kClosedByAbort };

  SocketHandle socket_ = kNoSocket;
  std::atomic<int> call_state_{kFree};
};

// Why the listener could not be opened: the system's message, and whether the port was
// held by someone else.
class ListenError : public std::runtime_error {
 public:
  ListenError(const std::string& message, bool address_in_use)
      : std::runtime_error(message), address_in_use_(address_in_use) {}
  bool AddressInUse() const { return address_in_use_; }

 private:
  bool address_in_use_;
};

// A listening socket on all local IPv4 addresses.
class ListeningSocket {
 public:
  struct Accepted {
    StreamSocket socket;
    PeerAddress peer;
  };
  enum class AcceptFailure {
    kRetry,     // interrupted, or the peer gave up while queued: accept again at once
    kShortage,  // descriptors or memory ran out: rest a little, the peer waits queued
  };

  // Listens on `port` (0 picks a free one) with address reuse and the system's longest
  // queue. Throws ListenError.
  explicit ListeningSocket(std::uint16_t port);
  ~ListeningSocket();
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

  // The port listened on.
  std::uint16_t Port() const { return port_; }

  // Waits for the next connection; with `failure` set, none was taken. Once Shutdown was
  // called, returns at once with a failure.
  std::optional<Accepted> Accept(AcceptFailure& failure);

  // Wakes a blocked Accept; callable from any thread, once. No connection is taken after
  // it (on Windows, which wakes an accept only by closing its socket, it closes it).
  void Shutdown();

 private:
  SocketHandle socket_ = kNoSocket;
  std::atomic<bool> shut_down_{false};
  std::uint16_t port_ = 0;
};

}  // namespace korvel::platform
