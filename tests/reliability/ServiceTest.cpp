// The headless server as a service manager runs it: a closed standard output, a port
// already taken, an Option.ini that is no regular file, and the readiness and stopping
// notices of systemd's notify protocol.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "ServerProcess.h"
#include "tests/support/LoopbackSocket.h"

namespace korvel_test {
namespace {

namespace fs = std::filesystem;

const std::string kStartLine = "门锁接口监听服务器已经启动...";
const std::string kReadCard = "<DoorRequest type=\"ReadCard\"/>";

// The exit status of `pid`, -1 when it did not exit normally, or -2 when it was still
// running after `limit` (it is then killed).
int WaitForExit(pid_t pid, std::chrono::milliseconds limit = 30s) {
  int status = 0;
  if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A unix datagram socket bound to `name` as a service manager binds the one it names in
// $NOTIFY_SOCKET: a path, or an abstract name written with a leading '@'. While it lives,
// programs started from this process get that variable.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& name)
      : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    if (name[0] == '@') address.sun_path[0] = '\0';
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    if (fd_.fd() < 0 || ::bind(fd_.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0)
      throw std::runtime_error("cannot bind " + name + ": " + std::strerror(errno));
    ::setenv("NOTIFY_SOCKET", name.c_str(), 1);
  }
  ~NotifySocket() { ::unsetenv("NOTIFY_SOCKET"); }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  // The next datagram, or "" when none came within `limit`.
  std::string Receive(std::chrono::milliseconds limit = 30s) {
    pollfd ready{fd_.fd(), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return "";
    char buffer[256];
    const ssize_t n = ::recv(fd_.fd(), buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }

 private:
  korvel::UniqueFd fd_;
};

// True once `pid` has ended; it stays to be waited for.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

TEST(ServiceTest, AClosedStandardOutputDoesNotEndTheServer) {
  TempDir dir;
  WriteOptions(dir.Path(), /*save_records=*/false);
  ChildProcess server(KORVEL_DOORLOCK_PROGRAM, {"--headless", "--dir", dir.Path()}, dir.Path());
  ASSERT_EQ(server.OutLine(), kStartLine);
  const uint16_t port = ListeningPort(server.OutLine());
  server.CloseOut();

  EXPECT_TRUE(Ask(port, kReadCard).Replied());
  // The stop line goes to the closed output.
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0);
}

TEST(ServiceTest, ReadinessIsToldOnceThePortAcceptsAndStoppingAtTheStop) {
  for (const bool abstract : {false, true}) {
    SCOPED_TRACE(abstract ? "an abstract socket name" : "a socket path");
    TempDir dir;
    WriteOptions(dir.Path(), /*save_records=*/false);
    const std::string name = abstract ? "@" + dir.Path() : dir.Path() + "/notify";
    NotifySocket notify(name);
    ChildProcess server(KORVEL_DOORLOCK_PROGRAM, {"--headless", "--dir", dir.Path()}, dir.Path());

    ASSERT_EQ(notify.Receive(), "READY=1");
    // The port is known and accepts at the moment readiness is told, not later.
    const std::string out = server.ArrivedOut();
    ASSERT_EQ(out.rfind(kStartLine + "\n", 0), 0u) << out;
    const uint16_t port = ListeningPort(out.substr(kStartLine.size() + 1));
    EXPECT_TRUE(Ask(port, kReadCard).Replied());

    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
    // Between the two, how it stands as it changes: here no encoder answers on COM1 (the
    // request's failure may change the reason).
    std::vector<std::string> told;
    for (std::string datagram; !(datagram = notify.Receive()).empty() && datagram != "STOPPING=1";)
      told.push_back(datagram);
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[0], "STATUS=Started: Listening on port " + std::to_string(port));
    for (size_t i = 1; i < told.size(); ++i) {
      EXPECT_EQ(told[i].rfind("STATUS=Serving, but the encoder on COM1 does not answer: ", 0), 0u)
          << told[i];
      EXPECT_NE(told[i].find("; every address may send requests"), std::string::npos) << told[i];
    }
    EXPECT_EQ(notify.Receive(), "STATUS=Stopping");
  }
}

TEST(ServiceTest, ATakenPortEndsTheHeadlessServerWithAFailure) {
  TempDir dir;
  const korvel_test::HeldPort taken;
  std::ofstream(dir.Path() + "/Option.ini")
      << "[SysOption]\r\nDoorlockPortNo=" << taken.Port() << "\r\n";
  NotifySocket notify(dir.Path() + "/notify");

  const pid_t pid = ServerProcess::Spawn({"--headless", "--dir", dir.Path()}, dir.Path());
  EXPECT_EQ(WaitForExit(pid), 1);
  // The server ended, so whatever it told has arrived: it never said it was ready.
  EXPECT_EQ(notify.Receive(0ms), "");
  EXPECT_EQ(ReadBytes(dir.Path() + "/stdout.txt"), kStartLine + "\n");
  EXPECT_NE(
      ReadBytes(dir.Path() + "/stderr.txt")
          .find("澜桥Vexa门锁接口: Could not bind socket. Address and port are already in use."),
      std::string::npos);
}

TEST(ServiceTest, AnOptionIniThatIsNoRegularFileReadsAsMissing) {
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> kinds = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
  };
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    TempDir dir;
    make(dir.Path() + "/Option.ini");
    const pid_t pid = ServerProcess::Spawn({"--headless", "--dir", dir.Path()}, dir.Path());
    // With the defaults the server listens on 8886, or, when another program holds that
    // port, says so and ends.
    std::string output;
    const bool started = WaitUntil([&] {
      output = ReadBytes(dir.Path() + "/stdout.txt");
      return output.find('\n', kStartLine.size() + 1) != std::string::npos || Ended(pid);
    });
    ::kill(pid, SIGTERM);
    const int status = WaitForExit(pid);
    ASSERT_TRUE(started) << output;
    if (output == kStartLine + "\n") {
      EXPECT_NE(ReadBytes(dir.Path() + "/stderr.txt").find("already in use"), std::string::npos);
    } else {
      EXPECT_EQ(output, kStartLine + "\nListening on port 8886\n");
      EXPECT_EQ(status, 0);
    }
    EXPECT_FALSE(fs::is_regular_file(dir.Path() + "/Option.ini"));
  }
}

}  // namespace
}  // namespace korvel_test
