// pmsclient as a test or an operator runs it, against a real listener on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "ChildProcess.h"
#include "PmsLoopback.h"
#include "common/XmlPosition.h"

namespace {

// Outcome of one pmsclient run: the exit code, or -1 when the child did not exit normally (for
// example, killed by a signal), and all it wrote to standard output.
struct ClientRun {
  int status;
  std::string out;
};

// Runs pmsclient with `arguments`, `input` on its standard input.
ClientRun RunPmsClient(std::vector<std::string> arguments, const std::string& input = "") {
  // The built binary's path becomes argv[0], so posix_spawn runs it directly with no PATH search.
  arguments.insert(arguments.begin(), PMSCLIENT_PATH);
  const std::vector<char*> argv = korvel_test::ExecArray(arguments);
  int in[2], out[2];
  // Both pipes are close-on-exec, so the child keeps only the ends dup2'd onto its stdin and
  // stdout. It sees end of input once the parent closes in[1], and the parent's read sees end of
  // file once the child has exited.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) throw std::runtime_error("posix_spawn");
  // All input is written and in[1] closed before any output is read. An empty input is a zero-byte
  // write that returns 0 and so passes the check.
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("write");
  }
  ::close(in[1]);
  ClientRun run{-1, ""};
  char buffer[4096];
  // Reads until read returns 0 (every write end closed, i.e. the child is gone) or -1, appending
  // exactly n bytes each time.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 cannot be mistaken for a real exit code, which is 0 to 255.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Records every request; answers one containing "ReadCard" or "IssueCard", no other.
class RecordingHandler : public TMessageHandler {
 public:
  // Every handler the server creates shares the fixture's one mutex and request list by reference.
  RecordingHandler(std::mutex& mutex, std::vector<std::string>& requests)
      : TMessageHandler(nullptr), mutex_(mutex), requests_(requests) {}
  // The request is recorded before deciding whether to answer, so requests that get no reply still
  // show up in Requests().
  void HandleRequest(TConnection& connection, const std::string& RequestText) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(RequestText);
    }
    if (RequestText.find("ReadCard") == std::string::npos &&
        RequestText.find("IssueCard") == std::string::npos) {
      throw std::runtime_error("not served");
    }
    // The reply carries non-ASCII text, so the tests can check that the client prints it byte for
    // byte.
    connection.WriteReply("<DoorResponse>回复</DoorResponse>");
  }

 private:
  std::mutex& mutex_;
  std::vector<std::string>& requests_;
};

class PmsClientTest : public ::testing::Test {
 protected:
  PmsClientTest() {
    // Each connection runs TCPServerExecute with a fresh RecordingHandler. The listening port is
    // read back after Start, since 0 is passed in.
    server_.Start(0, [this](TConnection& connection) {
      TCPServerExecute(connection,
                       [this] { return std::make_unique<RecordingHandler>(mutex_, requests_); });
    });
    port_ = std::to_string(server_.Port());
  }

  // Returns a copy taken under the lock, because server threads may still be appending.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // Declared before server_, so by C++ member order these are destroyed after it and outlive the
  // server's teardown.
  std::mutex mutex_;
  std::vector<std::string> requests_;
  TTCPServer server_;
  std::string port_;
};

// The checkout argument " 12:00:00" splits at its space into an empty date and "12:00:00", giving
// the ninth and tenth values. The guest name's &, <, > and quotes come back unchanged after
// parsing.
TEST_F(PmsClientTest, IssueSendsTheElevenChildrenInOrderAndPrintsTheReply) {
  const ClientRun run =
      RunPmsClient({"--port", port_, "issue", "--building", "00", "--floor", "01", "--room", "01",
                    "--checkin", "2008-03-15 14:30:00", "--checkout", " 12:00:00", "--copy", "1",
                    "--guest", "A & <B> \"王\"", "--register", "R7"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "<DoorResponse>回复</DoorResponse>\n");
  ASSERT_EQ(Requests().size(), 1u);
  const korvel::XmlRequest root = korvel::ParseRequest(Requests()[0]);
  EXPECT_EQ(root.Attribute("type"), "IssueCard");
  std::vector<std::string> values;
  for (const korvel::XmlChild& child : root.Children) values.push_back(child.Value);
  EXPECT_EQ(values, (std::vector<std::string>{"", "R7", "00", "01", "01", "A & <B> \"王\"",
                                              "2008-03-15", "14:30:00", "", "12:00:00", "1"}));
}

// A file, standard input ("-") and the read command each send one request. The file's newlines and
// indentation reach the server exactly as written.
TEST_F(PmsClientTest, SendsAFileOrStandardInputAsItIs) {
  korvel_test::TempDir dir;
  const std::string request = "<x type=\"ReadCard\">\n  <y/>\n</x>";
  std::ofstream(dir.Path() + "/request.xml") << request;
  EXPECT_EQ(RunPmsClient({"--port", port_, dir.Path() + "/request.xml"}).status, 0);
  EXPECT_EQ(RunPmsClient({"--port", port_, "--timeout", "5", "-"}, request).status, 0);
  EXPECT_EQ(RunPmsClient({"--port", port_, "read"}).status, 0);
  EXPECT_EQ(Requests(),
            (std::vector<std::string>{request, request, "<DoorRequest type=\"ReadCard\"/>"}));
}

// Exit codes as checked here: 3 when the connection closes without a reply, 1 when nothing
// listens, 2 on a usage error.
TEST_F(PmsClientTest, ExitStatusTellsWhatHappened) {
  // Closed without a reply.
  const ClientRun erase = RunPmsClient({"--port", port_, "erase"});
  EXPECT_EQ(erase.status, 3);
  EXPECT_EQ(erase.out, "");
  EXPECT_EQ(Requests(), std::vector<std::string>{"<DoorRequest type=\"EraseCard\"/>"});

  // Nobody listening: a port held by a socket that does not listen.
  const korvel_test::HeldPort held(false);
  // The held socket keeps the port from being taken by a listener while the client tries it.
  EXPECT_EQ(RunPmsClient({"--port", std::to_string(held.Port()), "read"}).status, 1);
  // Usage errors.
  EXPECT_EQ(RunPmsClient({"--port", port_, "issue", "--room", "01"}).status, 2);
  EXPECT_EQ(RunPmsClient({"--port", port_, "read", "--room", "01"}).status, 2);
  EXPECT_EQ(RunPmsClient({"--bogus", "1", "read"}).status, 2);
  EXPECT_EQ(RunPmsClient({}).status, 2);
  // Usage errors and the failed connection sent nothing, so only the erase request was recorded.
  EXPECT_EQ(Requests().size(), 1u);
}

}  // namespace
