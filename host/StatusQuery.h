// `--status`: asks the status view of the server serving a folder how it stands.
#pragma once

#include <optional>
#include <string>

#include "host/StatusReport.h"

struct TStatusAnswer {
  std::optional<TStatusReport> report;  // nullopt: no status view answered
  std::string failure;                  // why not, for a person
};

// GET /status from `address`:`port` (an address that means every local one, 0.0.0.0 or
// ::, is asked on loopback), waiting at most a few seconds. A view that answers for
// another folder than `folder` (the same folder however spelt) is no answer: two servers
// on one machine must not be taken for each other.
TStatusAnswer QueryStatus(const std::string& address, int port, const std::string& folder);
