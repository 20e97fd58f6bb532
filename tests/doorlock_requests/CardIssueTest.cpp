// The card-issue sequence alone, on a real Client.mdb and a device that takes its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "doorlock/CardIssue.h"
#include "record_store/StoreTestSupport.h"

namespace {

// To the millisecond, as the store keeps it.
std::string Millis(TDateTime value) {
  return korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
}

// Writes every card after a short pause, as an encoder does, and keeps each start.
class SlowDoorlock : public TBaseDoorlock {
 public:
  bool WriteCard(const std::string&, const std::string&, const std::string&, const std::string&,
                 const std::string&, TDateTime StartDate, TDateTime, TDateTime, TDateTime, bool,
                 int64_t& CardNo) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    starts.push_back(StartDate);
    CardNo = 1;
    return true;
  }
  std::vector<TDateTime> starts;  // written under the device guard
};

TEST(CardIssueTest, SimultaneousCopyCardsForAnEmptyRoomAddItOnce) {
  korvel_test::TempDir dir;
  store_test::TestGlobals globals(dir);
  ASSERT_TRUE(CreateDoorlockDatabase(dir.Path() + "/Client.mdb"));
  StartDoorlockRecordManager(dir.Path());
  SlowDoorlock device;
  Doorlock = &device;
  globals.options.UseNativeDoorlockDb = true;

  constexpr int kRooms = 10, kIssuesPerRoom = 4;
  for (int room = 10; room < 10 + kRooms; ++room) {
    TCardIssue copy;
    copy.BuildingCode = "00";
    copy.FloorCode = "01";
    copy.RoomCode = std::to_string(room);
    copy.IsCopy = true;
    std::vector<std::thread> issues;
    for (int i = 0; i < kIssuesPerRoom; ++i)
      issues.emplace_back([&copy] {
        int64_t card_no = 0;
        IssueGuestCard(copy, korvel::Now, card_no);
      });
    for (std::thread& issue : issues) issue.join();
  }
  StopDoorlockRecordManager();

  const std::vector<std::string> log = globals.LogMessages();
  for (int room = 10; room < 10 + kRooms; ++room)
    EXPECT_EQ(std::count(log.begin(), log.end(), "新建房间0001" + std::to_string(room)), 1);
  ASSERT_EQ(device.starts.size(), size_t{kRooms * kIssuesPerRoom});
  for (size_t i = 0; i < device.starts.size(); i += kIssuesPerRoom)
    for (size_t j = i; j < i + kIssuesPerRoom; ++j)
      EXPECT_EQ(Millis(device.starts[j]), Millis(device.starts[i])) << "one start per room";
}

}  // namespace
