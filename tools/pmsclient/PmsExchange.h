// One request/reply exchange with the interface server: connect, send the request and
// one NUL byte, read the reply up to its NUL byte.
#pragma once

#include <string>

enum class ExchangeResult {
  kReply,   // `reply` holds the reply text, without its NUL
  kClosed,  // the server closed the connection without a whole reply
  kFailed,  // no connection, an input/output error or the time-out; `error` says which
};

// Everything, from connecting to the reply's last byte, has to happen within
// `timeout_seconds`.
ExchangeResult Exchange(const std::string& host, const std::string& port,
                        const std::string& request, double timeout_seconds, std::string& reply,
                        std::string& error);
