/*
 * Turns the comma-separated AllowedClients text into a list of networks once, then admits or
 * refuses each peer address by prefix match. An empty list admits everyone; a list whose entries
 * are all invalid refuses everyone. Each refused address is logged once, for up to
 * kMaxRefusedLogged addresses.
 */
#include "host/ClientAdmission.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <optional>

#include "common/Text.h"
#include "host/LogFileUnit.h"

namespace {

// Addresses remembered as logged; beyond this many, further refusals go unlogged, so a
// sweep of addresses cannot grow the list without end.
constexpr size_t kMaxRefusedLogged = 4096;

// The entry's address in `bytes` and its prefix length, or nullopt when it is neither
// "address" nor "address/bits".
std::optional<std::pair<int, int>> ParseEntry(const std::string& entry,
                                              std::array<unsigned char, 16>& bytes) {
  const size_t slash = entry.find('/');
  const std::string address = entry.substr(0, slash);
  int family = AF_INET;
  // IPv4 is tried first, then IPv6; bytes receives 4 or 16 bytes.
  if (::inet_pton(AF_INET, address.c_str(), bytes.data()) != 1) {
    family = AF_INET6;
    if (::inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) return std::nullopt;
  }
  const int max_bits = family == AF_INET ? 32 : 128;
  if (slash == std::string::npos) return std::make_pair(family, max_bits);
  const std::string bits = entry.substr(slash + 1);
  // At most three digits, so stoi cannot overflow: "/024" reads as 24, while "/1234", "/" and
  // "/-1" are rejected.
  if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != bits.npos)
    return std::nullopt;
  const int prefix = std::stoi(bits);
  if (prefix > max_bits) return std::nullopt;
  return std::make_pair(family, prefix);
}

std::string AddressText(int family, const unsigned char* bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family, bytes, text, sizeof text);
  return text;
}

}  // namespace

TClientAdmission::TClientAdmission(const std::string& allowed_clients) {
  std::vector<std::string> kept;
  bool any_entry = false;
  size_t begin = 0;
  // The <= also visits the text after the last comma, so "a,,b," yields a and b plus two skipped
  // empty entries, and an empty setting gives no entry at all.
  while (begin <= allowed_clients.size()) {
    size_t end = allowed_clients.find(',', begin);
    if (end == std::string::npos) end = allowed_clients.size();
    const std::string entry = korvel::Trim(allowed_clients.substr(begin, end - begin));
    begin = end + 1;
    if (entry.empty()) continue;
    any_entry = true;
    Network network{};
    const auto parsed = ParseEntry(entry, network.bytes);
    if (!parsed) {
      WriteLog("AllowedClients: \"" + entry + "\" is neither an address nor a network; ignored.");
      continue;
    }
    network.family = parsed->first;
    network.prefix_bits = parsed->second;
    networks_.push_back(network);
    kept.push_back(entry);
  }
  everyone_ = !any_entry;
  if (everyone_) {
    WriteLog("AllowedClients is empty: every address may send requests.");
  } else if (networks_.empty()) {
    WriteLog("AllowedClients holds no valid address: every connection is refused.");
  } else {
    std::string list;
    for (const std::string& entry : kept) list += (list.empty() ? "" : ", ") + entry;
    WriteLog("Requests are accepted only from: " + list + ".");
  }
}

bool TClientAdmission::Contains(const Network& network, int family,
                                const unsigned char* bytes) const {
  if (network.family != family) return false;
  // For /20, whole is 2 and rest is 4: the first two bytes must be equal, and mask 0xF0 compares
  // the top four bits of the third byte. For /0 every address of the family matches.
  const int whole = network.prefix_bits / 8, rest = network.prefix_bits % 8;
  if (std::memcmp(network.bytes.data(), bytes, whole) != 0) return false;
  if (rest == 0) return true;
  const unsigned char mask = static_cast<unsigned char>(0xFF << (8 - rest));
  return (network.bytes[whole] & mask) == (bytes[whole] & mask);
}

bool TClientAdmission::Admit(const sockaddr_storage& peer) {
  if (everyone_) return true;
  int family = peer.ss_family;
  const unsigned char* bytes = nullptr;
  if (family == AF_INET) {
    bytes = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
  } else if (family == AF_INET6) {
    const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    bytes = address.s6_addr;
    // An IPv4 client seen through an IPv6 socket is matched as the IPv4 address it is.
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
      family = AF_INET;
      bytes += 12;
    }
  } else {
    // Any other family is refused without a log line.
    return false;
  }
  for (const Network& network : networks_)
    if (Contains(network, family, bytes)) return true;
  const std::string text = AddressText(family, bytes);
  // insert().second is true only for a new address, so each address is logged once; once the set
  // is full, new addresses are refused silently.
  if (refused_logged_.size() < kMaxRefusedLogged && refused_logged_.insert(text).second)
    WriteLog("Connections from " + text + " are refused: not in AllowedClients.");
  return false;
}
