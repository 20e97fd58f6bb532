// The encoder goes away in the middle of card issuing: every request is still answered,
// no worker is left behind, each failure is logged with its port and cause, and card
// issuing comes back with the encoder without a restart. A slow card write is waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "EncoderSimProcess.h"
#include "ServerProcess.h"
#include "common/Text.h"
#include "server/TcpServer.h"

namespace korvel_test {
namespace {

constexpr int kClients = 3;
constexpr int kRequestsAfterFault = 2;
// A request waits for the device behind at most kClients - 1 others: the write that finds
// the encoder gone is given up after the write time-out (about five seconds), later ones
// after a failed open (about one second): well inside this.
constexpr auto kReplyLimit = 20s;

enum class Fault { kGone, kFrozen };

TEST(EncoderGoneTest, EveryRequestIsAnsweredAndIssuingComesBack) {
  for (const Fault fault : {Fault::kGone, Fault::kFrozen}) {
    SCOPED_TRACE(fault == Fault::kGone ? "encoder gone" : "encoder frozen");
    TempDir dir;
    WriteOptions(dir.Path(), /*save_records=*/true);
    InitDatabase(dir.Path());
    auto encoder = std::make_unique<EncoderSimProcess>(EncoderOn(dir.Path()));
    auto server = std::make_unique<ServerProcess>(dir.Path());
    const uint16_t port = server->Port();
    const size_t idle_threads = server->SteadyThreads();

    std::atomic<bool> faulted{false};
    std::atomic<int> issued{0};
    std::vector<std::thread> clients;
    for (int floor = 1; floor <= kClients; ++floor) {
      clients.emplace_back([&, floor] {
        for (int room = 1, after_fault = 0; after_fault < kRequestsAfterFault; ++room) {
          const bool sent_after_fault = faulted;
          const PmsReply reply = Ask(port, IssueCard(floor, room), kReplyLimit);
          ASSERT_TRUE(reply.Replied()) << reply.text;
          if (sent_after_fault) {
            ++after_fault;
            EXPECT_EQ(reply.Code(), "500") << "floor " << floor << ", room " << room;
            EXPECT_EQ(reply.Field("ResultMessage"), "发卡失败");
            EXPECT_EQ(reply.Field("CardNo"), "-1");
          } else if (reply.Code() == "200") {
            ++issued;
          }
        }
      });
    }
    EXPECT_TRUE(WaitUntil([&] { return issued >= 6; }));
    if (fault == Fault::kGone)
      encoder->Stop();
    else
      encoder->Pause();
    faulted = true;
    for (std::thread& client : clients) client.join();
    // A frozen simulator that something else ended would make the replies above a
    // vanished line's, not a silent one's.
    if (fault == Fault::kFrozen) {
      EXPECT_EQ(encoder->HowItEnded(), "") << "while frozen";
    }
    // Nothing stays in a device call: what remains are the workers the listener keeps warm.
    EXPECT_TRUE(WaitUntil(
        [&] { return server->Threads() <= idle_threads + TTCPServer::kIdleWorkersKept; }))
        << server->Threads() << " threads, " << idle_threads << " when idle";

    if (fault == Fault::kGone)
      encoder = std::make_unique<EncoderSimProcess>(EncoderOn(dir.Path()));  // a new line
    else
      encoder->Resume();
    const PmsReply back = Ask(server->Port(), IssueCard(9, 1), kReplyLimit);
    EXPECT_EQ(back.Code(), "200") << back.text;
    EXPECT_EQ(server->Terminate(), 0);
    const std::string log = korvel::GbkToUtf8(LogEntries(dir.Path()));
    // The fault may meet the write or the beep after it.
    EXPECT_NE(log.find("发卡器通讯失败: COM1, "), std::string::npos) << log;
    EXPECT_NE(log.find(fault == Fault::kGone ? "线路断开或无发卡器应答" : "发卡器应答超时"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("端口已重新打开: COM1"), std::string::npos) << log;
  }
}

// The encoder unplugged and plugged back in between two cards: the first card after it
// finds the old line hung up, the port is opened again, and that same request writes its
// card.
TEST(EncoderGoneTest, TheFirstCardAfterAReplugIsIssued) {
  TempDir dir;
  WriteOptions(dir.Path(), /*save_records=*/false);
  auto encoder = std::make_unique<EncoderSimProcess>(EncoderOn(dir.Path()));
  ServerProcess server(dir.Path());
  EXPECT_EQ(Ask(server.Port(), IssueCard(1, 1)).Code(), "200");

  encoder->Stop();
  encoder = std::make_unique<EncoderSimProcess>(EncoderOn(dir.Path()));
  const PmsReply issued = Ask(server.Port(), IssueCard(1, 2), kReplyLimit);
  EXPECT_EQ(issued.Code(), "200") << issued.text;
  const PmsReply read = Ask(server.Port(), "<DoorRequest type=\"ReadCard\"/>", kReplyLimit);
  EXPECT_EQ(read.Field("CardNo"), issued.Field("CardNo")) << read.text;
  EXPECT_EQ(server.Terminate(), 0);
  const std::string log = korvel::GbkToUtf8(LogEntries(dir.Path()));
  for (const char* line : {"发卡器通讯失败: COM1, 写卡: 线路断开或无发卡器应答",
                           "端口已重新打开: COM1\r\n", "重试写卡: COM1, 成功\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A write whose card takes longer over RF than a read may is still answered as written.
TEST(EncoderGoneTest, SlowCardWriteIsAnsweredAsWritten) {
  TempDir dir;
  WriteOptions(dir.Path(), /*save_records=*/false);
  std::vector<std::string> arguments = EncoderOn(dir.Path());
  arguments.insert(arguments.end(), {"--rf-ms", "1500"});
  EncoderSimProcess encoder(arguments);
  ServerProcess server(dir.Path());
  const uint16_t port = server.Port();
  const PmsReply issued = Ask(port, IssueCard(1, 1));
  EXPECT_EQ(issued.Code(), "200") << issued.text;
  EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace korvel_test
