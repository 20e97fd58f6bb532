/*
 * Tests that TClientAdmission turns a comma-separated list of addresses and networks into an allow
 * list: it admits a peer only inside a listed network, and it reports through the given line sink
 * each rejected entry, the resulting list, and refused peers. LinesSeen collects those lines so
 * each test can compare them whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/ClientAdmission.h"

namespace {

korvel::platform::PeerAddress Peer(const char* address) {
  return korvel::platform::ParseAddress(address).value();
}

// The admission's lines, each ended by CR LF as the daily log ends them.
class LinesSeen {
 public:
  TLogLine Sink() {
    // The sink captures this, so the LinesSeen must outlive every admission given its sink.
    return [this](const std::string& message) { lines_ += message + "\r\n"; };
  }
  const std::string& Entries() const { return lines_; }

 private:
  std::string lines_;
};

TEST(ClientAdmissionTest, AdmitsThePeersOfTheListedNetworksOnly) {
  LinesSeen log;
  // Surrounding spaces and the empty entry between the two commas are dropped silently; only the
  // malformed prefix length is reported.
  TClientAdmission admission(" 10.0.0.0/8,192.168.1.130/25 ,, ::1, 2001:db8::/32, 0.0.0.0/x",
                             log.Sink());
  const std::pair<const char*, bool> peers[] = {
      {"10.255.1.1", true},       {"11.0.0.1", false},    {"192.168.1.200", true},
      {"192.168.1.127", false},   {"::1", true},          {"::2", false},
      {"2001:db8:1::5", true},    {"2001:db9::5", false}, {"::ffff:10.1.1.1", true},
      {"::ffff:11.1.1.1", false}, {"11.0.0.1", false},
  };
  for (const auto& [address, admitted] : peers)
    EXPECT_EQ(admission.Admit(Peer(address)), admitted) << address;
  EXPECT_EQ(log.Entries(),
            "AllowedClients: \"0.0.0.0/x\" is neither an address nor a network; ignored.\r\n"
            "Requests are accepted only from: 10.0.0.0/8, 192.168.1.130/25, ::1, 2001:db8::/32.\r\n"
            "Connections from 11.0.0.1 are refused: not in AllowedClients.\r\n"
            "Connections from 192.168.1.127 are refused: not in AllowedClients.\r\n"
            "Connections from ::2 are refused: not in AllowedClients.\r\n"
            "Connections from 2001:db9::5 are refused: not in AllowedClients.\r\n"
            "Connections from 11.1.1.1 are refused: not in AllowedClients.\r\n");
}

TEST(ClientAdmissionTest, ZeroBitsAdmitEveryPeerOfTheFamily) {
  LinesSeen log;
  TClientAdmission admission("0.0.0.0/0", log.Sink());
  EXPECT_TRUE(admission.Admit(Peer("203.0.113.9")));
  // A /0 network covers only its own family, so an IPv6 peer stays refused.
  EXPECT_FALSE(admission.Admit(Peer("2001:db8::1")));
}

}  // namespace
