// One PMS exchange as the load generator makes it: connect, send the request and its NUL,
// read the reply up to its NUL, then wait for the server's close. Blocking sockets on a
// resolved address, so the generator spends as little of the shared CPU as it can.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <string>

enum class LoadOutcome {
  kReply,    // a whole reply arrived; `reply` holds it without its NUL
  kMissing,  // the server closed the connection without a whole reply
  kError,    // no connection, an input/output error or the time-out
};

struct LoadResult {
  LoadOutcome outcome = LoadOutcome::kError;
  std::chrono::nanoseconds latency{};  // from the connect to the reply's NUL
  std::string reply;
};

// `framed` is the request with its NUL. Every socket call waits at most `timeout`.
LoadResult LoadExchange(const sockaddr_in& server, const std::string& framed,
                        std::chrono::milliseconds timeout);

// A blocking TCP socket connected to `server`, or -1. The caller closes it.
int ConnectTo(const sockaddr_in& server, std::chrono::milliseconds timeout);

// The IPv4 address of `host` (a dotted address or a name) and `port`. Throws when it
// does not resolve.
sockaddr_in ResolveServer(const std::string& host, int port);
