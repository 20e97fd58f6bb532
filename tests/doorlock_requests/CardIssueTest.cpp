// The card-issue sequence alone, on a real Client.mdb and a device that takes its time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/ProgramWide.h"
#include "doorlock/CardIssue.h"
#include "record_store/StoreTestSupport.h"

namespace {

// To the millisecond, as the store keeps it.
std::string Millis(TDateTime value) {
  return korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
}

// Writes every card after a pause, as an encoder does; keeps each start and tells when
// the first write has begun.
class SlowDoorlock : public TBaseDoorlock {
 public:
  bool WriteCard(const std::string&, const std::string&, const std::string&, const std::string&,
                 const std::string&, TDateTime StartDate, TDateTime, TDateTime, TDateTime, bool,
                 int64_t& CardNo) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (starts_.empty()) writing.set_value();
      starts_.push_back(StartDate);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CardNo = 1;
    return true;
  }
  std::vector<TDateTime> Starts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }
  std::promise<void> writing;

 private:
  std::mutex mutex_;
  std::vector<TDateTime> starts_;
};

TEST(CardIssueTest, CopyCardIssuedDuringTheFirstCardGetsItsStart) {
  korvel_test::TempDir dir;
  store_test::TestGlobals globals(dir);
  ASSERT_TRUE(CreateDoorlockDatabase(dir.Path() + "/Client.mdb"));
  std::optional<store_test::ScopedRecordStore> store(std::in_place, dir.Path());
  SlowDoorlock device;
  TProgramWide device_set(Doorlock, &device);
  globals.options.UseNativeDoorlockDb = true;
  // A clock a minute further on at every reading, so each start taken from it differs.
  std::atomic<int> readings = 0;
  const auto clock = [&readings] {
    return korvel::AddMinutes(*korvel::EncodeDateTime({2024, 5, 20, 10, 0, 0, 0}), ++readings);
  };

  TCardIssue first;
  first.BuildingCode = "00";
  first.FloorCode = "01";
  first.RoomCode = "01";
  TCardIssue copy = first;
  copy.IsCopy = true;
  std::future<void> writing = device.writing.get_future();
  std::thread first_issue([&] {
    int64_t card_no = 0;
    IssueGuestCard(first, clock, card_no);
  });
  writing.wait();
  int64_t card_no = 0;
  IssueGuestCard(copy, clock, card_no);
  first_issue.join();
  store.reset();

  const std::vector<TDateTime> starts = device.Starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(Millis(starts[1]), Millis(starts[0])) << "the copy opens the room from the same start";
  EXPECT_EQ(
      store_test::Rows(dir.Path() + "/Client.mdb", "select RoomNo, LastCheckInTime from T_Room"),
      std::vector<std::string>{"000101|" + Millis(starts[0])});
}

}  // namespace
