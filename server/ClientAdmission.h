// Which hosts may reach the listener: the addresses and networks of [SysOption]
// AllowedClients, separated by commas, as "127.0.0.1, 10.0.0.0/8, ::1" (an address alone
// stands for itself only).
//
// An empty list admits every address. An entry that is neither an address nor a network
// is logged and left out; a list that had entries but keeps none admits no one, so a typing
// error never opens the port to everyone. A refused address is logged the first time it
// is refused, not at every connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/PeerAddress.h"

// Where the listener's lines go: one message a call, stamped and kept by the caller's log.
using TLogLine = std::function<void(const std::string& message)>;

class TClientAdmission {
 public:
  // Parses `allowed_clients` and logs, through `log`, what it admits and every entry it
  // cannot read.
  TClientAdmission(const std::string& allowed_clients, TLogLine log);

  // True when `peer`, the address of a connection just accepted, may send requests. Called
  // by the accept loop only.
  bool Admit(const korvel::platform::PeerAddress& peer);
  // Logs that a connection from `peer` found its address holding `limit` connections open
  // already ([SysOption] MaxConnectionsPerClient), so one was closed; at most once a minute
  // for each address. Called by the accept loop only.
  void NoteOverLimit(const korvel::platform::PeerAddress& peer, size_t limit);
  // Logs that the server holds `open` connections, as many as its descriptors allow, so
  // one was closed; at most once a minute. Called by the accept loop only.
  void NoteNearDescriptorLimit(size_t open);

 private:
  struct Network {
    korvel::platform::PeerAddress address;
    int prefix_bits;
  };

  static bool Contains(const Network& network, const korvel::platform::PeerAddress& peer);

  const TLogLine log_;
  bool everyone_ = false;
  std::vector<Network> networks_;
  std::set<std::string> refused_logged_;
  std::map<std::string, std::chrono::steady_clock::time_point> over_limit_logged_;
  std::optional<std::chrono::steady_clock::time_point> descriptor_limit_logged_;
};
