/*
 * Converts between address text and PeerAddress bytes with Winsock's inet_pton and inet_ntop,
 * starting Winsock first. IPv4 text is tried before IPv6 text.
 */
#include "platform/PeerAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/Winsock.h"

namespace korvel::platform {

std::optional<PeerAddress> ParseAddress(const std::string& text) {
  win32::EnsureWinsock();
  PeerAddress address;
  if (::inet_pton(AF_INET, text.c_str(), address.bytes.data()) == 1) return address;
  // An IPv4 success returns with the family as it was constructed; the family becomes IPv6 only
  // before the second parse.
  address.family = PeerAddress::Family::kIPv6;
  if (::inet_pton(AF_INET6, text.c_str(), address.bytes.data()) == 1) return address;
  return std::nullopt;
}

std::string AddressText(const PeerAddress& address) {
  win32::EnsureWinsock();
  char text[INET6_ADDRSTRLEN] = {};
  const int family = address.family == PeerAddress::Family::kIPv4 ? AF_INET : AF_INET6;
  ::inet_ntop(family, address.bytes.data(), text, sizeof text);
  return text;
}

}  // namespace korvel::platform
