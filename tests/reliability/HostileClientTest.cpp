// Clients that misbehave, in numbers, and a server short of descriptors or memory:
// well-behaved clients are served, nothing spins, and no thread stays behind but the
// workers the listener keeps warm.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "CiSkip.h"
#include "EncoderSimProcess.h"
#include "ServerProcess.h"
#include "server/TcpServer.h"

namespace korvel_test {
namespace {

const std::string kReadCard = "<DoorRequest type=\"ReadCard\"/>";
// Idle workers the listener keeps once its connections have ended.
constexpr size_t kWorkersKept = TTCPServer::kIdleWorkersKept;

// One raw client connection to the server on loopback.
class RawClient {
 public:
  // Connects from `source`, one of the loopback addresses (Linux routes all of 127/8 to
  // the loopback device, and a client may bind any of them).
  explicit RawClient(uint16_t port, const char* source = "127.0.0.1")
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in from{}, address{};
    from.sin_family = address.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(RawClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  RawClient& operator=(RawClient&&) = delete;

  void Send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      sent += static_cast<size_t>(n);
    }
  }

  // Ends the connection with a reset rather than an orderly close.
  void Reset() {
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(std::exchange(fd_, -1));
  }

  // Waits up to `limit` for the server to end the connection. True when it did;
  // `received` holds what came before the end.
  bool WaitForClose(std::string& received, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd in{fd_, POLLIN, 0};
      if (::poll(&in, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
      received.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
};

std::vector<RawClient> Connect(uint16_t port, int count, const std::string& first_bytes = "") {
  std::vector<RawClient> clients;
  for (int i = 0; i < count; ++i) {
    clients.emplace_back(port);
    if (!first_bytes.empty()) clients.back().Send(first_bytes);
  }
  return clients;
}

// A server with an encoder in a fresh folder. Every client here connects from one
// address; `unlimited` lifts that address's share of connections for a test that holds
// more than it.
struct Site {
  explicit Site(bool unlimited = false) {
    if (unlimited)
      std::ofstream(dir.Path() + "/Option.ini")
          << "[SysOption]\r\nDoorlockPortNo=0\r\nMaxConnectionsPerClient=0\r\n"
             "[DoorlockOption]\r\nSaveDoorlockRecord=1\r\n";
    else
      WriteOptions(dir.Path(), /*save_records=*/true);
    InitDatabase(dir.Path());
  }
  TempDir dir;
  EncoderSimProcess encoder{EncoderOn(dir.Path())};
};

// Seconds of CPU the server uses over a few seconds of wall time.
double CpuSecondsOverTwoSeconds(const ServerProcess& server) {
  const long before = server.CpuTicks();
  std::this_thread::sleep_for(2s);
  return static_cast<double>(server.CpuTicks() - before) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// This process may need a thousand sockets.
void RaiseOwnDescriptorLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(HostileClientTest, HostileConnectionsNeitherStopOthersNorLeaveThreadsBehind) {
  Site site(/*unlimited=*/true);
  ServerProcess server(site.dir.Path());
  const uint16_t port = server.Port();
  const size_t idle_threads = server.SteadyThreads();

  std::vector<RawClient> silent = Connect(port, 150);
  std::vector<RawClient> half = Connect(port, 150, "<DoorRequest type=\"IssueCard\"><Reque");
  std::thread hostile([&] {
    for (int i = 0; i < 50; ++i) {
      RawClient oversized(port);
      oversized.Send(std::string(16385, 'a'));
      std::string received;
      EXPECT_TRUE(oversized.WaitForClose(received, 30s));
      EXPECT_EQ(received, "");
      RawClient(port).Send("<DoorRequest type=\"ReadCard\"");
      RawClient reset(port);
      reset.Send(kReadCard + '\0');
      reset.Reset();
    }
  });
  std::vector<std::thread> polite;
  for (int floor = 1; floor <= 3; ++floor) {
    polite.emplace_back([&, floor] {
      for (int room = 1; room <= 10; ++room) {
        const PmsReply reply = Ask(port, IssueCard(floor, room));
        EXPECT_EQ(reply.Code(), "200") << reply.text;
      }
    });
  }
  for (std::thread& client : polite) client.join();
  hostile.join();
  // Each open connection has its worker waiting.
  EXPECT_TRUE(WaitUntil([&] { return server.Threads() >= idle_threads + 300; }));

  silent.clear();
  half.clear();
  EXPECT_TRUE(WaitUntil([&] { return server.Threads() <= idle_threads + kWorkersKept; }))
      << server.Threads() << " threads, " << idle_threads << " when idle";
  EXPECT_EQ(Ask(port, kReadCard).Code(), "200");
  EXPECT_EQ(server.Terminate(), 0);
}

struct Shortage {
  const char* name;
  std::vector<ResourceLimit> limits;  // from the start
  bool memory_for_a_few_threads;      // the address space is limited once it runs
  int connections;                    // idle connections, more than fit
};

// Connections beyond what the server can hold are closed (for descriptors, the ones idle
// longest), rather than left queued.
TEST(HostileClientTest, ServerShortOfResourcesClosesConnectionsAndDoesNotSpin) {
  const Shortage shortages[] = {
      {"descriptors", {{RLIMIT_NOFILE, 64, 64}}, false, 100},
      {"threads", {}, true, 100},
  };
  for (const Shortage& shortage : shortages) {
    SCOPED_TRACE(shortage.name);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps memory of its own as the server runs; how much varies, so under
    // a cap of the address space in use plus 16 MB the sanitizer, not the server, may fail.
    if (shortage.memory_for_a_few_threads) continue;
#endif
    Site site;
    ServerProcess server(site.dir.Path(), shortage.limits);
    const uint16_t port = server.Port();
    const size_t idle_threads = server.SteadyThreads();
    if (shortage.memory_for_a_few_threads) {
      std::ifstream status("/proc/" + std::to_string(server.Pid()) + "/status");
      std::string line;
      while (std::getline(status, line) && line.rfind("VmSize:", 0) != 0) {
      }
      const rlim_t in_use = std::stoul(line.substr(7)) * 1024;
      const rlimit limit{in_use + (16 << 20), RLIM_INFINITY};
      ASSERT_EQ(::prlimit(server.Pid(), RLIMIT_AS, &limit, nullptr), 0);
    }

    std::vector<RawClient> idle = Connect(port, shortage.connections);
    server.SteadyThreads();
    EXPECT_LT(CpuSecondsOverTwoSeconds(server), 0.25);
    ASSERT_TRUE(server.Running()) << server.StandardError();
    int closed = 0;
    for (RawClient& client : idle) {
      std::string received;
      closed += client.WaitForClose(received, 0ms);
    }
    EXPECT_GT(closed, 0);

    idle.clear();
    EXPECT_TRUE(WaitUntil([&] { return server.Threads() <= idle_threads + kWorkersKept; }));
    const PmsReply reply = Ask(port, IssueCard(1, 1));
    EXPECT_EQ(reply.Code(), "200") << reply.text;
    EXPECT_EQ(server.Terminate(), 0) << server.StandardError();
  }
}

// Idle connections from many addresses, more than the descriptors allow, each address
// well within its share: the PMS from yet another address is served while they stay, the
// ones idle longest having given way, and the log says so once.
TEST(HostileClientTest, IdleConnectionsFromManyAddressesNeverTakeTheLastDescriptor) {
  Site site;
  ServerProcess server(site.dir.Path(), {{RLIMIT_NOFILE, 128, 128}});
  const uint16_t port = server.Port();

  std::vector<RawClient> idle;
  for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
    for (int i = 0; i < 50; ++i) idle.emplace_back(port, source);
  const PmsReply reply = Ask(port, IssueCard(1, 1), 15s);
  EXPECT_EQ(reply.Code(), "200") << reply.text;

  int closed = 0;
  for (RawClient& client : idle) {
    std::string received;
    closed += client.WaitForClose(received, 0ms);
  }
  EXPECT_GT(closed, 0);
  const std::string log = LogEntries(site.dir.Path());
  const std::string line =
      " connections open, as many as the server's descriptors allow: the one that waited "
      "longest without a request is closed for each new one.\r\n";
  size_t lines = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(HostileClientTest, AThousandIdleConnectionsFitUnderTheHardDescriptorLimit) {
  RaiseOwnDescriptorLimit();
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_max < 4096) SKIP_UNLESS_CI("the hard descriptor limit is below 4096");
  Site site(/*unlimited=*/true);
  ServerProcess server(site.dir.Path(), {{RLIMIT_NOFILE, 256, 4096}});
  const uint16_t port = server.Port();
  const size_t idle_threads = server.SteadyThreads();

  std::vector<RawClient> idle = Connect(port, 1000);
  const PmsReply reply = Ask(port, IssueCard(1, 1));
  EXPECT_EQ(reply.Code(), "200") << reply.text;
  EXPECT_TRUE(WaitUntil([&] { return server.Threads() >= idle_threads + 1000; }));
  // Stopping ends every waiting worker first.
  EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace korvel_test
