/*
 * Decides whether an accepted peer may stay, using the AllowedClients list parsed once at
 * construction, and limits how often refusals and connection caps are logged. The constructor
 * splits the list on commas into networks, each an address and a prefix length. Admit unwraps
 * IPv4-mapped IPv6 peers and tests each network with Contains, which compares whole bytes first
 * and then the leftover bits. Refused addresses are logged once each, up to a cap. Cap notices are
 * logged at most once a minute, using timestamps kept in the object.
 */
#include "server/ClientAdmission.h"

#include <cstring>
#include <optional>
#include <utility>

#include "common/Text.h"

namespace {

using korvel::platform::PeerAddress;

// Addresses remembered as logged; beyond this many, further refusals go unlogged, so a
// sweep of addresses cannot grow the list without end.
constexpr size_t kMaxRefusedLogged = 4096;

// The entry's network, or nullopt when it is neither "address" nor "address/bits".
std::optional<std::pair<PeerAddress, int>> ParseEntry(const std::string& entry) {
  const size_t slash = entry.find('/');
  const auto address = korvel::platform::ParseAddress(entry.substr(0, slash));
  if (!address) return std::nullopt;
  if (slash == std::string::npos) return std::make_pair(*address, address->Bits());
  const std::string bits = entry.substr(slash + 1);
  // At most three digits keeps std::stoi from overflowing, and a sign or blank is refused.
  if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != bits.npos)
    return std::nullopt;
  const int prefix = std::stoi(bits);
  if (prefix > address->Bits()) return std::nullopt;
  return std::make_pair(*address, prefix);
}

}  // namespace

TClientAdmission::TClientAdmission(const std::string& allowed_clients, TLogLine log)
    : log_(std::move(log)) {
  std::vector<std::string> kept;
  bool any_entry = false;
  size_t begin = 0;
  // Using <= rather than < lets the text after the last comma count as an entry, even when it is
  // empty.
  while (begin <= allowed_clients.size()) {
    size_t end = allowed_clients.find(',', begin);
    if (end == std::string::npos) end = allowed_clients.size();
    const std::string entry = korvel::Trim(allowed_clients.substr(begin, end - begin));
    begin = end + 1;
    if (entry.empty()) continue;
    any_entry = true;
    const auto parsed = ParseEntry(entry);
    if (!parsed) {
      log_("AllowedClients: \"" + entry + "\" is neither an address nor a network; ignored.");
      continue;
    }
    networks_.push_back(Network{parsed->first, parsed->second});
    kept.push_back(entry);
  }
  // Only a list with no non-blank entry admits everyone; a list whose entries all fail to parse
  // admits no one.
  everyone_ = !any_entry;
  if (everyone_) {
    log_("AllowedClients is empty: every address may send requests.");
  } else if (networks_.empty()) {
    log_("AllowedClients holds no valid address: every connection is refused.");
  } else {
    std::string list;
    for (const std::string& entry : kept) list += (list.empty() ? "" : ", ") + entry;
    log_("Requests are accepted only from: " + list + ".");
  }
}

bool TClientAdmission::Contains(const Network& network, const PeerAddress& peer) {
  if (network.address.family != peer.family) return false;
  // For /20: whole = 2, rest = 4. Two bytes are compared fully, then the top four bits of the
  // third. For /0 nothing is compared, so every address of that family matches.
  const int whole = network.prefix_bits / 8, rest = network.prefix_bits % 8;
  if (std::memcmp(network.address.bytes.data(), peer.bytes.data(), whole) != 0) return false;
  if (rest == 0) return true;
  // For rest = 4 the mask is 0xF0.
  const unsigned char mask = static_cast<unsigned char>(0xFF << (8 - rest));
  return (network.address.bytes[whole] & mask) == (peer.bytes[whole] & mask);
}

bool TClientAdmission::Admit(const PeerAddress& peer) {
  if (everyone_) return true;
  PeerAddress address = peer;
  // An IPv4 client seen through an IPv6 socket (::ffff:a.b.c.d) is matched as the IPv4
  // address it is.
  constexpr std::uint8_t kV4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (peer.family == PeerAddress::Family::kIPv6 &&
      std::memcmp(peer.bytes.data(), kV4MappedPrefix, sizeof kV4MappedPrefix) == 0) {
    address = PeerAddress{};
    // Bytes 12 to 15 of a mapped address hold the IPv4 address.
    std::memcpy(address.bytes.data(), peer.bytes.data() + 12, 4);
  }
  for (const Network& network : networks_)
    if (Contains(network, address)) return true;
  const std::string text = korvel::platform::AddressText(address);
  // insert().second is false for an address already logged, so each address is logged once.
  if (refused_logged_.size() < kMaxRefusedLogged && refused_logged_.insert(text).second)
    log_("Connections from " + text + " are refused: not in AllowedClients.");
  return false;
}

void TClientAdmission::NoteOverLimit(const PeerAddress& peer, size_t limit) {
  const auto now = std::chrono::steady_clock::now();
  const std::string text = korvel::platform::AddressText(peer);
  const auto logged = over_limit_logged_.find(text);
  // The address was logged less than a minute ago.
  if (logged != over_limit_logged_.end() && now - logged->second < std::chrono::minutes(1)) return;
  // Addresses not heard of for a minute are forgotten, so the map stays small.
  std::erase_if(over_limit_logged_,
                [&](const auto& entry) { return now - entry.second >= std::chrono::minutes(1); });
  over_limit_logged_[text] = now;
  log_("Connections from " + text + " beyond " + std::to_string(limit) +
       " open at once: the one that waited longest without a request is closed for each new"
       " one (MaxConnectionsPerClient).");
}

void TClientAdmission::NoteNearDescriptorLimit(size_t open) {
  const auto now = std::chrono::steady_clock::now();
  // At most one notice a minute, for all addresses together.
  if (descriptor_limit_logged_ && now - *descriptor_limit_logged_ < std::chrono::minutes(1)) return;
  descriptor_limit_logged_ = now;
  log_(std::to_string(open) +
       " connections open, as many as the server's descriptors allow: the one that waited"
       " longest without a request is closed for each new one.");
}
