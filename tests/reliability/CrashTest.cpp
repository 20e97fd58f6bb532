// The server killed outright in the middle of card issuing: what it answered stays.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CardRecords.h"
#include "EncoderSimProcess.h"
#include "ServerProcess.h"

namespace korvel_test {
namespace {

struct AnsweredCard {
  std::string room_no;
  std::string card_no;
};

TEST(CrashTest, EveryAnsweredCardKeepsItsRecordAfterKillNine) {
  TempDir dir;
  WriteOptions(dir.Path(), /*save_records=*/true);
  InitDatabase(dir.Path());
  EncoderSimProcess encoder(EncoderOn(dir.Path()));

  std::mutex answered_mutex;
  std::vector<AnsweredCard> answered;
  std::atomic<int> answered_count{0};
  {
    ServerProcess server(dir.Path());
    const uint16_t port = server.Port();
    // Each client issues cards for rooms of its own floor until the server is gone.
    std::vector<std::thread> clients;
    for (int floor = 1; floor <= 4; ++floor) {
      clients.emplace_back([&, floor] {
        for (int room = 1;; ++room) {
          const PmsReply reply = Ask(port, IssueCard(floor, room));
          if (!reply.Replied()) return;
          EXPECT_EQ(reply.Code(), "200") << reply.text;
          std::lock_guard<std::mutex> lock(answered_mutex);
          answered.push_back({RoomNo(floor, room), reply.Field("CardNo")});
          ++answered_count;
        }
      });
    }
    EXPECT_TRUE(WaitUntil([&] { return answered_count >= 40; }));
    server.Kill();
    for (std::thread& client : clients) client.join();
  }

  // The restarted server opens the file the killed one left and records into it.
  ServerProcess restarted(dir.Path());
  const PmsReply after = Ask(restarted.Port(), IssueCard(9, 1));
  ASSERT_EQ(after.Code(), "200") << after.text;
  answered.push_back({RoomNo(9, 1), after.Field("CardNo")});
  EXPECT_EQ(restarted.Terminate(), 0);

  CardRecords records(dir.Path() + "/Client.mdb");
  EXPECT_EQ(records.IntegrityCheck(), "ok");
  for (const AnsweredCard& card : answered)
    EXPECT_EQ(records.Count(card.room_no, card.card_no), 1) << card.room_no << " " << card.card_no;
}

}  // namespace
}  // namespace korvel_test
