// Internet addresses as plain bytes, for the listener's admission check: parsed from text,
// given back as text, and the peer of an accepted connection. inet_pton/inet_ntop on POSIX
// (posix/PeerAddress.cpp), their Winsock forms on Windows (win32/PeerAddress.cpp).
// Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace korvel::platform {

struct PeerAddress {
  enum class Family { kIPv4, kIPv6 };
  Family family = Family::kIPv4;
  // The address in network order: the first 4 bytes for IPv4, all 16 for IPv6.
  std::array<std::uint8_t, 16> bytes{};

  // The address's length in bits: 32 or 128.
  int Bits() const { return family == Family::kIPv4 ? 32 : 128; }
};

// "10.1.2.3" or "2001:db8::1" as an address; nullopt for any other text.
std::optional<PeerAddress> ParseAddress(const std::string& text);

// The usual text of `address` ("10.1.2.3", "::1").
std::string AddressText(const PeerAddress& address);

}  // namespace korvel::platform
