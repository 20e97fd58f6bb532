// The door-lock test dialog's surroundings, shared by its behaviour and window tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EncoderSimProcess.h"
#include "common/DateTime.h"
#include "common/ProgramWide.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/store/SqliteSide.h"
#include "host/MessageBox.h"
#include "record_store/StoreTestSupport.h"

namespace doorlock_test {

using korvel_test::ReadBytes;
using Strings = std::vector<std::string>;

// Seconds and milliseconds are zero. EncodeDateTime's result is dereferenced as it comes, so tests
// pass only dates that exist.
inline TDateTime At(int year, int month, int day, int hour, int minute) {
  return *korvel::EncodeDateTime({year, month, day, hour, minute, 0, 0});
}

// The real RF driver on an encoder-sim at COM1, a fresh Client.mdb, and the program's
// globals pointed at the test's own objects.
class DoorlockTestFixture : public ::testing::Test {
 protected:
  // The order matters. The serial directory is exported before the simulator and the driver start,
  // the blank card is in place when the simulator starts, and the port opens last. So every
  // journal starts with open and beep 10.
  DoorlockTestFixture() {
    ::setenv("KORVEL_SERIAL_DIR", dir_.Path().c_str(), 1);
    PlaceCard();
    sim_ = std::make_unique<korvel_test::EncoderSimProcess>(
        Strings{"--link", Path("COM1"), "--card", Path("card.hex"), "--journal", Path("journal")});
    CreateDoorlockDatabase(Path("Client.mdb"));
    store_.Open(std::make_unique<TSqliteSide>(Path("Client.mdb")));
    // Each written block carries this flag at the end of its first 8 characters.
    lock_options_.HotelFlag = "A1B2C3";
    // Every message box lands in messages_ instead of on screen, and the previous sink is restored
    // on teardown.
    previous_sink_ = SetMessageSink([this](const TMessage& m) { messages_.push_back(m); });
    device_.OpenPort();
  }
  // The port is closed in the body, before sim_ and the other members are destroyed, so the
  // simulator is still running when it closes.
  ~DoorlockTestFixture() override {
    device_.ClosePort();
    SetMessageSink(previous_sink_);
    ::unsetenv("KORVEL_SERIAL_DIR");
  }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  // A blank card on the encoder, or none.
  void PlaceCard(bool present = true) {
    // 48 hex zeros fill the 24-byte card. The result of std::remove is ignored, so removing a card
    // that is already gone does nothing.
    if (present)
      std::ofstream(Path("card.hex")) << std::string(48, '0') << "\n";
    else
      std::remove(Path("card.hex").c_str());
  }
  std::string Journal() const { return ReadBytes(Path("journal")); }
  // The journal's write lines, each the block written.
  Strings Writes() const {
    Strings blocks;
    std::istringstream lines(Journal());
    // Lines other than writes are skipped, and substr(6) drops the "write " prefix.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("write ", 0) == 0) blocks.push_back(line.substr(6));
    return blocks;
  }
  // Each row comes back as one string with its columns joined by '|'.
  Strings Db(const std::string& sql) const { return store_test::Rows(Path("Client.mdb"), sql); }
  Strings RoomRows() const { return Db("select RoomNo, LastCheckInTime from T_Room"); }
  Strings CardRecords() const {
    return Db(
        "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
        "CheckOutTime, IsCopy, GuestName, OpratingTime from T_IssueCardRecord");
  }

  // Declared first because globals_ and lock_options_ are built from it, and members are built in
  // declaration order.
  korvel_test::TempDir dir_;
  store_test::TestGlobals globals_{dir_};
  TDoorLockOptions lock_options_{dir_.Path() + "/Option.ini"};
  TDoorlockRecordManager store_;
  TMyDoorLock device_;
  // These point the program-wide DoorLockOptions, DoorlockRecordManager and Doorlock at the
  // fixture's objects, which are declared above so they already exist.
  TProgramWide<TDoorLockOptions*> lock_options_set_{DoorLockOptions, &lock_options_};
  TProgramWide<TDoorlockRecordManager*> store_set_{DoorlockRecordManager, &store_};
  TProgramWide<TBaseDoorlock*> device_set_{Doorlock, &device_};
  // Held by pointer so the simulator starts in the constructor body, after the environment
  // variable and the card are set.
  std::unique_ptr<korvel_test::EncoderSimProcess> sim_;
  TMessageSink previous_sink_;
  std::vector<TMessage> messages_;
};

}  // namespace doorlock_test
