// [SysOption] AllowedClients and MaxConnectionsPerClient on real loopback: 127.0.0.1 and
// 127.0.0.2 are two hosts to the server (Linux routes all of 127/8 to the loopback device,
// and a client may bind any of them as its source).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ServerProcess.h"
#include "platform/posix/UniqueFd.h"

namespace korvel_test {
namespace {

// A connection from `source` to 127.0.0.1:`port`.
korvel::UniqueFd ConnectFrom(const char* source, uint16_t port) {
  korvel::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(port);
  if (::bind(fd.fd(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd.fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    throw std::runtime_error(std::string("cannot connect from ") + source);
  return fd;
}

// Connects from `source` to 127.0.0.1:`port`, sends `bytes`, and returns what came back
// until the server closed the connection; nullopt when it kept it open for 10 s.
std::optional<std::string> ExchangeFrom(const char* source, uint16_t port,
                                        const std::string& bytes) {
  const korvel::UniqueFd fd = ConnectFrom(source, port);
  ::send(fd.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string received;
  for (;;) {
    pollfd in{fd.fd(), POLLIN, 0};
    if (::poll(&in, 1, 10000) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::recv(fd.fd(), buffer, sizeof buffer, 0);
    if (n <= 0) return received;
    received.append(buffer, static_cast<size_t>(n));
  }
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct Case {
  const char* allowed_clients;
  bool first_served;   // 127.0.0.1
  bool second_served;  // 127.0.0.2
  const char* log_line;
};

TEST(AllowedClientsTest, OnlyListedPeersAreServedAndEachRefusedAddressIsLoggedOnce) {
  const Case cases[] = {
      {"", true, true, "AllowedClients is empty: every address may send requests."},
      {"127.0.0.1, 10.0.0.0/8, ::1", true, false,
       "Requests are accepted only from: 127.0.0.1, 10.0.0.0/8, ::1."},
      {"127.0.0.2/32, localhost", false, true,
       "AllowedClients: \"localhost\" is neither an address nor a network; ignored."},
      {"127.0.0.300, 127.0.0.1/33", false, false,
       "AllowedClients holds no valid address: every connection is refused."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed_clients);
    TempDir dir;
    std::ofstream(dir.Path() + "/Option.ini")
        << "[SysOption]\r\nDoorlockPortNo=0\r\nAllowedClients=" << c.allowed_clients << "\r\n";
    ServerProcess server(dir.Path());

    for (const auto& [source, served] :
         {std::pair{"127.0.0.1", c.first_served}, std::pair{"127.0.0.2", c.second_served}}) {
      SCOPED_TRACE(source);
      // A refused peer's connection is closed at once, before a worker could wait for its
      // request; a served one gets its reply.
      for (int i = 0; i < 3; ++i) {
        if (!served) {
          EXPECT_EQ(ExchangeFrom(source, server.Port(), ""), "");
        }
        const auto reply = ExchangeFrom(source, server.Port(),
                                        std::string("<DoorRequest type=\"ReadCard\"/>") + '\0');
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->find("<DoorResponse>") == 0, served) << *reply;
      }
      const std::string refusal =
          "Connections from " + std::string(source) + " are refused: not in AllowedClients.\r\n";
      EXPECT_EQ(Occurrences(LogEntries(dir.Path()), refusal), served ? 0u : 1u);
    }
    EXPECT_NE(LogEntries(dir.Path()).find(std::string(c.log_line) + "\r\n"), std::string::npos)
        << LogEntries(dir.Path());
    EXPECT_EQ(server.Terminate(), 0);
  }
}

// Idle connections never lock the PMS out, not even from its own address: past the
// address's share, each new connection closes the one that has waited longest without a
// request, another address is served all along, and the log says so once.
TEST(AllowedClientsTest, IdleConnectionsOfOneAddressGiveWayToItsRequests) {
  constexpr int kLimit = 16;
  TempDir dir;
  std::ofstream(dir.Path() + "/Option.ini")
      << "[SysOption]\r\nDoorlockPortNo=0\r\nMaxConnectionsPerClient=" << kLimit << "\r\n";
  ServerProcess server(dir.Path());
  const std::string read_card = std::string("<DoorRequest type=\"ReadCard\"/>") + '\0';

  std::vector<korvel::UniqueFd> idle;
  for (int i = 0; i < 3 * kLimit; ++i) idle.push_back(ConnectFrom("127.0.0.1", server.Port()));
  // Accepted after every idle one, so it closes one more of them.
  const auto own = ExchangeFrom("127.0.0.1", server.Port(), read_card);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->find("<DoorResponse>"), 0u) << *own;
  const auto other = ExchangeFrom("127.0.0.2", server.Port(), read_card);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->find("<DoorResponse>"), 0u) << *other;

  // The oldest went, in the order they came; the newest kLimit - 1 are still held.
  const size_t closed = idle.size() - (kLimit - 1);
  for (size_t i = 0; i < idle.size(); ++i) {
    pollfd in{idle[i].fd(), POLLIN, 0};
    const bool ended = ::poll(&in, 1, i < closed ? 10000 : 0) == 1;
    EXPECT_EQ(ended, i < closed) << "connection " << i;
  }
  EXPECT_EQ(Occurrences(LogEntries(dir.Path()),
                        "Connections from 127.0.0.1 beyond 16 open at once: the one that waited "
                        "longest without a request is closed for each new one "
                        "(MaxConnectionsPerClient).\r\n"),
            1u)
      << LogEntries(dir.Path());
  EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace korvel_test
