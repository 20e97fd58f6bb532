/*
 * Tests TTCPServer over loopback: each test starts a listener with port 0, connects Client sockets
 * that send NUL-terminated requests, and reads each reply until the server closes the connection.
 * Every connection gets a fresh EchoHandler through TCPServerExecute. The handlers record each
 * request's text and thread in one shared Seen under its mutex. A handler can also be held at a
 * rendezvous, so a test can force several requests to be in flight at once. The tests then compare
 * the replies, what the handlers saw, and the server's counts of open connections and worker
 * threads.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "server/MessageHandler.h"
#include "server/TcpServer.h"
#include "tests/support/LoopbackSocket.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// What the handlers saw, shared between the workers and the test.
struct Seen {
  std::mutex mutex;
  // Handlers notify this on entry and wait on it for the rendezvous; Release notifies it too.
  std::condition_variable changed;
  std::vector<std::string> texts;
  // Distinct worker thread ids, so its size is how many threads served requests.
  std::set<std::thread::id> threads;
  // Only ever incremented, so it counts every handler that has entered since this Seen was made,
  // not those still running.
  int inside = 0;
  // Each handler waits until this many handlers have been inside at once.
  int rendezvous = 0;
  // Set when a handler gave up after 30 s, which means the required number of handlers never
  // overlapped.
  bool rendezvous_missed = false;
};

// Answers a request with its own text; an empty text gets no answer and "throw" fails.
class EchoHandler : public TMessageHandler {
 public:
  explicit EchoHandler(Seen& seen) : TMessageHandler(nullptr), seen_(seen) {}

  // Records first and waits second, so with rendezvous N the first N-1 handlers block until the
  // Nth enters; with the default 0 the predicate already holds and nothing waits.
  void HandleRequest(TConnection& connection, const std::string& RequestText) override {
    {
      std::unique_lock<std::mutex> lock(seen_.mutex);
      seen_.texts.push_back(RequestText);
      seen_.threads.insert(std::this_thread::get_id());
      ++seen_.inside;
      seen_.changed.notify_all();
      // The time-out only keeps a broken listener from hanging the test.
      if (!seen_.changed.wait_for(lock, 30s, [&] { return seen_.inside >= seen_.rendezvous; }))
        seen_.rendezvous_missed = true;
    }
    // Thrown after recording, so a failing request still shows in texts while its client gets no
    // reply.
    if (RequestText == "throw") throw std::runtime_error("handler failed");
    // An empty text, such as a request that failed to decode, is recorded but never answered.
    if (!RequestText.empty()) connection.WriteReply(RequestText);
  }

 private:
  Seen& seen_;
};

// One PMS connection on loopback.
class Client {
 public:
  explicit Client(uint16_t port) : socket_(korvel_test::ConnectLoopback(port)) {
    // A safety net against a server that never answers, not part of any expectation.
    const timeval limit{30, 0};
    ::setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }

  // Errors are ignored: a server that refuses a request may close while it is sent.
  void Send(const std::string& bytes) { korvel_test::SendAll(socket_.fd(), bytes); }
  // Half-closes the socket: the server sees the end of the stream, and the client can still read.
  void EndSending() { ::shutdown(socket_.fd(), SHUT_WR); }

  // Every byte until the server closes the connection.
  std::string ReceiveAll() {
    std::string received;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(socket_.fd(), buffer, sizeof buffer, 0);
      if (n > 0) {
        received.append(buffer, n);
      } else if (n == 0 || errno == ECONNRESET) {
        return received;
      } else {
        // This also covers the 30 s SO_RCVTIMEO expiring, which recv reports as an error.
        throw std::runtime_error("no close from the server: "s + std::strerror(errno));
      }
    }
  }

 private:
  korvel::UniqueFd socket_;
};

// Polls every millisecond for up to 30 s. A failed ASSERT returns only from WaitFor, so the
// calling test carries on and reports its own failures.
template <class Condition>
void WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition never held";
    std::this_thread::sleep_for(1ms);
  }
}

// seen_ is declared before server_, so seen_ is still alive while server_ is destroyed.
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Start(0, [this](TConnection& connection) {
      TCPServerExecute(connection, [this] { return std::make_unique<EchoHandler>(seen_); });
    });
  }

  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(seen_.mutex);
    // Returns a copy taken under the lock, so callers can read it while workers keep appending.
    return seen_.texts;
  }

  Seen seen_;
  TTCPServer server_;
};

// The cases share one server and run in order, so the last case shows that the earlier refusals
// and the failure left it serving. The limit is 16384 bytes before the NUL: one byte more is
// refused and never reaches a handler. Bytes after the first NUL are ignored. Replies come back
// with the NUL terminator.
TEST_F(ListenerTest, ServesOneFramedRequestPerConnection) {
  const std::string limit(16384, 'x');
  struct Case {
    const char* name;
    std::string sent;
    bool end_sending;
    std::string reply;
    std::optional<std::string> seen;
  };
  const Case cases[] = {
      {"exactly 16384 bytes", limit + '\0', false, limit + '\0', limit},
      {"16385 bytes", limit + "x" + '\0', false, "", std::nullopt},
      {"bytes after the NUL", "发卡\0<more/>\0tail"s, false, "发卡\0"s, "发卡"},
      {"GBK instead of UTF-8", "<a>\xB7\xA2</a>\0"s, false, "", ""},
      {"handler error", "throw\0"s, false, "", "throw"},
      {"closed before the NUL", "<a/>", true, "", std::nullopt},
      {"served after all that", "<a/>\0"s, false, "<a/>\0"s, "<a/>"},
  };
  for (const Case& c : cases) {
    // Taken per case, so only what this connection added is checked.
    const size_t before = Texts().size();
    Client client(server_.Port());
    client.Send(c.sent);
    if (c.end_sending) client.EndSending();
    // Reading to the close first means any handler for this connection has already recorded its
    // text, so the count below is settled.
    EXPECT_EQ(client.ReceiveAll(), c.reply) << c.name;
    const std::vector<std::string> texts = Texts();
    if (c.seen) {
      ASSERT_EQ(texts.size(), before + 1) << c.name;
      EXPECT_EQ(texts.back(), *c.seen) << c.name;
    } else {
      EXPECT_EQ(texts.size(), before) << c.name;
    }
  }
}

// The silent connection holds one slot but does not stop another client being served, and Stop
// closes it: ReceiveAll sees a plain close with no bytes.
TEST_F(ListenerTest, SilentClientHoldsUpNobodyAndEndsWithTheListener) {
  Client silent(server_.Port());
  WaitFor([&] { return server_.OpenConnections() == 1; });

  Client other(server_.Port());
  other.Send("<a/>\0"s);
  EXPECT_EQ(other.ReceiveAll(), "<a/>\0"s);
  EXPECT_EQ(server_.OpenConnections(), 1u);

  server_.Stop();
  EXPECT_EQ(server_.OpenConnections(), 0u);
  EXPECT_EQ(server_.WorkerThreads(), 0u);
  EXPECT_FALSE(server_.Active());
  EXPECT_EQ(silent.ReceiveAll(), "");
  EXPECT_EQ(Texts(), std::vector<std::string>{"<a/>"});
}

TEST_F(ListenerTest, ServesTwoClientsAtOnceOnTwoThreads) {
  // Each handler waits until both have entered, so both replies can only arrive if two workers run
  // at the same time.
  seen_.rendezvous = 2;
  Client first(server_.Port()), second(server_.Port());
  first.Send("first\0"s);
  second.Send("second\0"s);
  EXPECT_EQ(first.ReceiveAll(), "first\0"s);
  EXPECT_EQ(second.ReceiveAll(), "second\0"s);
  std::lock_guard<std::mutex> lock(seen_.mutex);
  EXPECT_FALSE(seen_.rendezvous_missed);
  EXPECT_EQ(seen_.threads.size(), 2u);
}

// Five connections in turn are all served by one worker, which the server keeps instead of ending.
TEST_F(ListenerTest, ConnectionsOneAfterAnotherShareOneWarmThread) {
  for (int i = 0; i < 5; ++i) {
    Client client(server_.Port());
    client.Send("<a/>\0"s);
    EXPECT_EQ(client.ReceiveAll(), "<a/>\0"s);
  }
  EXPECT_EQ(server_.WorkerThreads(), 1u);
  std::lock_guard<std::mutex> lock(seen_.mutex);
  EXPECT_EQ(seen_.texts.size(), 5u);
  EXPECT_EQ(seen_.threads.size(), 1u);
}

TEST_F(ListenerTest, WorkersBeyondTheKeptOnesEndOnceIdleAndStopEndsTheRest) {
  // kIdleWorkersKept + 3 requests held at the rendezvous force that many workers to exist at once.
  const size_t burst = TTCPServer::kIdleWorkersKept + 3;
  seen_.rendezvous = static_cast<int>(burst);
  {
    std::vector<std::unique_ptr<Client>> clients;
    for (size_t i = 0; i < burst; ++i) {
      clients.push_back(std::make_unique<Client>(server_.Port()));
      clients.back()->Send("<a/>\0"s);
    }
    for (auto& client : clients) EXPECT_EQ(client->ReceiveAll(), "<a/>\0"s);
  }
  std::set<std::thread::id> burst_threads;
  {
    std::lock_guard<std::mutex> lock(seen_.mutex);
    EXPECT_FALSE(seen_.rendezvous_missed);
    burst_threads = seen_.threads;
    // Reset so that the later request does not wait at the rendezvous.
    seen_.rendezvous = 0;
  }
  EXPECT_EQ(burst_threads.size(), burst);

  // The kept workers, and at most one that retired and is not joined yet.
  WaitFor([&] { return server_.WorkerThreads() <= TTCPServer::kIdleWorkersKept + 1; });
  // The set of thread ids staying the same shows the later request ran on a worker from the burst,
  // not a new one.
  Client later(server_.Port());
  later.Send("later\0"s);
  EXPECT_EQ(later.ReceiveAll(), "later\0"s);
  {
    std::lock_guard<std::mutex> lock(seen_.mutex);
    EXPECT_EQ(seen_.threads, burst_threads) << "the later request did not go to a kept worker";
  }

  server_.Stop();
  EXPECT_EQ(server_.WorkerThreads(), 0u);
}

// Lets every handler that waits at the rendezvous go on.
void Release(Seen& seen) {
  std::lock_guard<std::mutex> lock(seen.mutex);
  seen.rendezvous = 0;
  seen.changed.notify_all();
}

int Inside(Seen& seen) {
  std::lock_guard<std::mutex> lock(seen.mutex);
  return seen.inside;
}

// Runs once with a per-address cap of 2 and once with a total cap of 2; every loopback client
// shares one address, so both caps trip at the same point. rendezvous 1000 keeps every handler
// inside until Release. The callback records which cap was met, and each time the limit given must
// be 2.
TEST(ListenerCapTest, AtACapTheConnectionIdleLongestGivesWayAndBusyOnesNever) {
  using TCap = TTCPServer::TCap;
  struct Case {
    const char* name;
    size_t per_peer, total;
    TCap cap;
  };
  for (const Case& c : {Case{"one address's share", 2, 0, TCap::kPerPeer},
                        Case{"all connections", 0, 2, TCap::kTotal}}) {
    SCOPED_TRACE(c.name);
    Seen seen;
    seen.rendezvous = 1000;  // every handler waits until released
    std::mutex met_mutex;
    std::vector<TCap> met;
    TTCPServer server;
    server.LimitConnections(c.per_peer, c.total, [&](const auto&, TCap cap, size_t limit) {
      EXPECT_EQ(limit, 2u);
      std::lock_guard<std::mutex> lock(met_mutex);
      met.push_back(cap);
    });
    server.Start(0, [&](TConnection& connection) {
      TCPServerExecute(connection, [&] { return std::make_unique<EchoHandler>(seen); });
    });
    const auto caps_met = [&] {
      std::lock_guard<std::mutex> lock(met_mutex);
      return met.size();
    };

    Client idle(server.Port());
    Client busy(server.Port());
    busy.Send("busy\0"s);
    // Waiting until busy's handler is inside makes busy count as busy, so newer must displace
    // idle.
    WaitFor([&] { return server.OpenConnections() == 2 && Inside(seen) == 1; });
    // At the cap: the one that sent nothing gives way to the new one.
    Client newer(server.Port());
    newer.Send("newer\0"s);
    EXPECT_EQ(idle.ReceiveAll(), "");
    WaitFor([&] { return Inside(seen) == 2 && caps_met() == 1; });
    // Both busy with a request: a further one finds no room and is closed at once.
    Client refused(server.Port());
    // The second cap event: no idle connection is left to give way, so the newcomer itself is
    // closed.
    EXPECT_EQ(refused.ReceiveAll(), "");
    WaitFor([&] { return caps_met() == 2; });

    Release(seen);
    EXPECT_EQ(busy.ReceiveAll(), "busy\0"s);
    EXPECT_EQ(newer.ReceiveAll(), "newer\0"s);
    std::lock_guard<std::mutex> lock(met_mutex);
    // Exactly two cap events, both of the kind this case configured.
    EXPECT_EQ(met, (std::vector<TCap>{c.cap, c.cap}));
  }
}

// A listener held until it is ready takes no connection before: the request that came
// meanwhile waited and is served after.
TEST(ListenerHoldTest, NoConnectionIsTakenBeforeTheListenerIsReady) {
  // The hold function waits until the test sets go, then marks the listener ready. The connect
  // callback records whether it ever ran before ready. The early client can connect while the
  // listener is held, and its request is served only after go.
  Seen seen;
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false, ready = false, served_before_ready = false;
  TTCPServer server;
  server.HoldAcceptingUntil([&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, 30s, [&] { return go; });
    ready = true;
  });
  server.Start(0, [&](TConnection& connection) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      served_before_ready = served_before_ready || !ready;
    }
    TCPServerExecute(connection, [&] { return std::make_unique<EchoHandler>(seen); });
  });
  Client early(server.Port());
  early.Send("early\0"s);
  // Time for a listener that did not wait to serve it.
  std::this_thread::sleep_for(100ms);
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;
    changed.notify_all();
  }
  EXPECT_EQ(early.ReceiveAll(), "early\0"s);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_FALSE(served_before_ready);
}

// HeldPort keeps the port bound, so Start must throw the exact operator-facing message with the
// port number and the system text for EADDRINUSE, and must leave the server inactive.
TEST(ListenerPortTest, PortInUseIsTheOperatorsError) {
  const korvel_test::HeldPort other;
  TTCPServer server;
  try {
    server.Start(other.Port(), [](TConnection&) {});
    ADD_FAILURE() << "the port was taken twice";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), "Could not bind socket. Address and port are already in use. port " +
                            std::to_string(other.Port()) + ": " +
                            std::system_category().message(EADDRINUSE) + ".");
  }
  EXPECT_FALSE(server.Active());
}

}  // namespace
