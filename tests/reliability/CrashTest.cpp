// The server killed outright in the middle of card issuing: what it answered stays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "CardRecords.h"
#include "EncoderSimProcess.h"
#include "ServerProcess.h"
#include "doorlock/store/WaitingSpool.h"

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

// The server killed outright again and again while it writes a long spool to the database
// (between an insert and its commit, between the commit and the spool's rewrite): every
// spooled row ends up in the database once, none twice.
TEST(CrashTest, RowsReplayedFromTheSpoolAreWrittenOnceHoweverOftenTheServerIsKilled) {
  constexpr int kRows = 20000;
  constexpr int kRounds = 30;
  TempDir dir;
  WriteOptions(dir.Path(), /*save_records=*/true);
  InitDatabase(dir.Path());
  EncoderSimProcess encoder(EncoderOn(dir.Path()));
  const std::string spool = dir.Path() + "/WaitingRows.spool";
  {
    std::ofstream out(spool, std::ios::binary);
    for (int i = 0; i < kRows; ++i) {
      TCardRecord record{"R" + std::to_string(i),
                         "1",
                         std::to_string(100 + i % 500),
                         1,
                         45000.5,
                         45000.5,
                         45001.5,
                         false,
                         "G",
                         45000.5 + i / 86400000.0};
      out << SpoolLine(record);
    }
  }
  CardRecords records(dir.Path() + "/Client.mdb");
  const auto count = [&] {
    return std::stoi(records.Text("select count(*) from T_IssueCardRecord", {}));
  };
  std::mt19937 random(20080501);
  int rounds = 0;
  for (int written = 0; rounds < kRounds && std::filesystem::exists(spool); ++rounds) {
    ServerProcess server(dir.Path());
    // Killed once the replay has gone on, a moment later each round.
    ASSERT_TRUE(WaitUntil([&] { return count() > written || !std::filesystem::exists(spool); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
    server.Kill();
    written = count();
  }
  EXPECT_GE(rounds, 10) << "the replay ended before the server had been killed often";
  ServerProcess last(dir.Path());
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(spool); }));
  EXPECT_EQ(last.Terminate(), 0);
  EXPECT_EQ(count(), kRows);
  EXPECT_EQ(records.Text("select count(*) from (select RegisterId from T_IssueCardRecord"
                         " group by RegisterId having count(*) > 1)",
                         {}),
            "0");
}

}  // namespace
}  // namespace korvel_test
