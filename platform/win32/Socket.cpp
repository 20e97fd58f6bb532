#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/win32/Wide.h"
#include "platform/win32/Winsock.h"

namespace korvel::platform {
namespace {

SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

PeerAddress PeerOf(const sockaddr_storage& peer) {
  PeerAddress address;
  if (peer.ss_family == AF_INET6) {
    address.family = PeerAddress::Family::kIPv6;
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    std::memcpy(address.bytes.data(), &v6.sin6_addr, 16);
  } else {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    std::memcpy(address.bytes.data(), &v4.sin_addr, 4);
  }
  return address;
}

// Winsock calls take int lengths.
int Chunk(std::size_t size) { return static_cast<int>(size > (1u << 30) ? (1u << 30) : size); }

// One call of the owner on a stream socket, as StreamSocket::Abort sees it: the call is not
// entered once the socket was aborted, and Leave fails when Abort closed the socket during
// the call, whose result then belongs to a socket that is gone.
class StreamSocketCall {
 public:
  StreamSocketCall(std::atomic<int>& state, int free, int in_call)
      : state_(state), free_(free), in_call_(in_call) {
    int expected = free_;
    entered_ = state_.compare_exchange_strong(expected, in_call_);
  }
  ~StreamSocketCall() {
    if (entered_) Leave();
  }
  StreamSocketCall(const StreamSocketCall&) = delete;
  StreamSocketCall& operator=(const StreamSocketCall&) = delete;

  bool Entered() const { return entered_; }
  bool Leave() {
    entered_ = false;
    int expected = in_call_;
    return state_.compare_exchange_strong(expected, free_);
  }

 private:
  std::atomic<int>& state_;
  const int free_;
  const int in_call_;
  bool entered_;
};

}  // namespace

std::ptrdiff_t StreamSocket::Receive(char* buffer, std::size_t capacity) {
  StreamSocketCall call(call_state_, kFree, kInCall);
  if (!call.Entered()) return -1;
  const int got = ::recv(Native(socket_), buffer, Chunk(capacity), 0);
  if (!call.Leave()) return -1;
  return got == SOCKET_ERROR ? -1 : got;
}

bool StreamSocket::SendAll(const char* bytes, std::size_t size) {
  // Winsock raises no signal for a peer that went away.
  for (std::size_t sent = 0; sent < size;) {
    StreamSocketCall call(call_state_, kFree, kInCall);
    if (!call.Entered()) return false;
    const int n = ::send(Native(socket_), bytes + sent, Chunk(size - sent), 0);
    if (!call.Leave() || n == SOCKET_ERROR || n == 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void StreamSocket::DiscardArrived() {
  StreamSocketCall call(call_state_, kFree, kInCall);
  if (!call.Entered()) return;
  u_long nonblocking = 1;
  if (::ioctlsocket(Native(socket_), FIONBIO, &nonblocking) != 0) return;
  char sink[4096];
  for (int i = 0; i < 16; ++i)
    if (::recv(Native(socket_), sink, sizeof sink, 0) <= 0) break;
}

void StreamSocket::Close() {
  const SocketHandle socket = std::exchange(socket_, kNoSocket);
  if (socket != kNoSocket && call_state_.exchange(kFree) != kClosedByAbort)
    ::closesocket(Native(socket));
}

void StreamSocket::Abort() {
  int state = call_state_.load();
  for (;;) {
    if (state == kFree) {
      // No call to wake: the owner's next call sees the abort and never starts.
      if (call_state_.compare_exchange_weak(state, kAborted)) return;
    } else if (state == kInCall) {
      // Claimed before the close: the owner's call, once it returns, finds the socket
      // closed and leaves the handle alone, even if the system hands its value on.
      if (call_state_.compare_exchange_weak(state, kClosedByAbort)) {
        ::closesocket(Native(socket_));
        return;
      }
    } else {
      return;  // aborted already
    }
  }
}

ListeningSocket::ListeningSocket(std::uint16_t port) {
  win32::EnsureWinsock();
  const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  // Windows' SO_REUSEADDR would let another program take a port in use; exclusive use
  // is what a listener wants there, and a port in TIME_WAIT still binds.
  const BOOL on = TRUE;
  int length = sizeof address;
  const bool ok = socket != INVALID_SOCKET &&
                  ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                               reinterpret_cast<const char*>(&on), sizeof on) == 0 &&
                  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(socket, SOMAXCONN) == 0 &&
                  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (!ok) {
    const int error = ::WSAGetLastError();
    if (socket != INVALID_SOCKET) ::closesocket(socket);
    throw ListenError(win32::ErrorText(static_cast<DWORD>(error)),
                      error == WSAEADDRINUSE || error == WSAEACCES);
  }
  socket_ = static_cast<SocketHandle>(socket);
  port_ = ntohs(address.sin_port);
}

ListeningSocket::~ListeningSocket() {
  if (!shut_down_) ::closesocket(Native(socket_));
}

std::optional<ListeningSocket::Accepted> ListeningSocket::Accept(AcceptFailure& failure) {
  if (shut_down_) {
    failure = AcceptFailure::kShortage;
    return std::nullopt;
  }
  sockaddr_storage peer{};
  int peer_length = sizeof peer;
  const SOCKET socket = ::accept(Native(socket_), reinterpret_cast<sockaddr*>(&peer), &peer_length);
  if (socket == INVALID_SOCKET) {
    const int error = ::WSAGetLastError();
    failure = error == WSAEINTR || error == WSAECONNRESET ? AcceptFailure::kRetry
                                                          : AcceptFailure::kShortage;
    return std::nullopt;
  }
  // Accepted sockets inherit the listener's attributes but not its handle inheritance.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return Accepted{StreamSocket(static_cast<SocketHandle>(socket)), PeerOf(peer)};
}

void ListeningSocket::Shutdown() {
  // shutdown does not wake a blocked accept on Windows; closing the socket does.
  if (!shut_down_.exchange(true)) ::closesocket(Native(socket_));
}

}  // namespace korvel::platform
