// The door-lock settings dialog's behaviour with no window: the list items the stored
// values select and what OK saves and says.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "DoorLockOptionsFixture.h"
#include "PmsLoopback.h"
#include "common/ProgramWide.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/SettingBehaviour.h"
#include "host/MessageBox.h"

namespace {

using SettingBehaviourTest = DoorLockOptionsFixture;

// Matching ignores case. Types list RF at 0 and IC at 1; ports list COM1 to COM12 at 0 to 11, so
// com3 selects 2 and COM12 selects 11. A value outside the list, or empty, selects -1.
TEST_F(SettingBehaviourTest, StoredValuesSelectTheirItemRegardlessOfCase) {
  struct Case {
    const char* stored;
    int type_index, port_index;
  };
  const Case cases[] = {
      {"CommPort=com3\r\nFDoorLockType=ic\r\n", 1, 2},
      {"CommPort=COM12\r\nFDoorLockType=RF\r\n", 0, 11},
      {"CommPort=COM13\r\nFDoorLockType=XY\r\n", -1, -1},
      {"CommPort=\r\nFDoorLockType=\r\n", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(c.stored);
    // Made after Store, so it reads the values just loaded into the options the fixture installed.
    const TSettingBehaviour behaviour;
    EXPECT_EQ(behaviour.TypeIndex(), c.type_index);
    EXPECT_EQ(behaviour.PortIndex(), c.port_index);
  }
}

// A restart is asked for only when type or port differs from the stored text, compared exactly:
// com1 shown as COM1 counts as a change. The hotel code alone never asks. All three keys are
// written each time, and the hotel code is trimmed.
TEST_F(SettingBehaviourTest, OkSavesAndAsksForRestartOnlyWhenTypeOrPortChanged) {
  const char kRestart[] = "参数已经发生了改变，请重新启动程序！";
  struct Case {
    const char* stored;
    TSettingValues shown;
    const char* saved;
    bool restart;
  };
  const Case cases[] = {
      // Nothing changed: all three keys saved, no message.
      {"CommPort=COM2\r\n",
       {"RF", "COM2", ""},
       "CommPort=COM2\r\nHotelFlag=\r\nFDoorLockType=RF\r\n",
       false},
      // Only the hotel code, trimmed of blanks and control characters.
      {"CommPort=COM2\r\nHotelFlag=111111\r\n",
       {"RF", "COM2", " 00ab12\t"},
       "CommPort=COM2\r\nHotelFlag=00ab12\r\nFDoorLockType=RF\r\n",
       false},
      {"CommPort=COM2\r\n",
       {"RF", "COM5", ""},
       "CommPort=COM5\r\nHotelFlag=\r\nFDoorLockType=RF\r\n",
       true},
      {"CommPort=COM2\r\n",
       {"IC", "COM2", ""},
       "CommPort=COM2\r\nHotelFlag=\r\nFDoorLockType=IC\r\n",
       true},
      // The list's spelling differs from the stored one.
      {"CommPort=com1\r\n",
       {"RF", "COM1", ""},
       "CommPort=COM1\r\nHotelFlag=\r\nFDoorLockType=RF\r\n",
       true},
      // A port box left empty is saved empty.
      {"CommPort=COM13\r\n",
       {"RF", "", ""},
       "CommPort=\r\nHotelFlag=\r\nFDoorLockType=RF\r\n",
       true},
      // A device path kept as it was is no change.
      {"CommPort=/dev/ttyUSB0\r\n",
       {"RF", "/dev/ttyUSB0", ""},
       "CommPort=/dev/ttyUSB0\r\nHotelFlag=\r\nFDoorLockType=RF\r\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(c.stored);
    // Store leaves earlier messages in place, so they are cleared for each case.
    messages_.clear();
    const TSettingBehaviour behaviour;
    behaviour.Accept(c.shown);
    EXPECT_EQ(File(), std::string("[DoorLockOptions]\r\n") + c.saved);
    // Reloading from disk confirms that memory and file agree after Accept.
    TDoorLockOptions reloaded(path_);
    reloaded.Load();
    EXPECT_EQ(options_.CommPort, reloaded.CommPort);
    EXPECT_EQ(options_.HotelFlag, reloaded.HotelFlag);
    EXPECT_EQ(options_.DoorLockType, reloaded.DoorLockType);
    if (c.restart) {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].text, kRestart);
      EXPECT_EQ(messages_[0].caption, "提示");
      EXPECT_EQ(messages_[0].icon, TMessageIcon::Information);
    } else {
      EXPECT_TRUE(messages_.empty());
    }
  }
}

TEST_F(SettingBehaviourTest, SaveFailureThrowsWithTheNewValuesHeldAndNoRestartMessage) {
  TDoorLockOptions unwritable(dir_.Path() + "/no-such-folder/Option.ini");
  // Installs the unwritable options as DoorLockOptions for this scope only. Accept assigns the new
  // values before the save throws, and the restart message is never reached.
  TProgramWide unwritable_set(DoorLockOptions, &unwritable);
  const TSettingBehaviour behaviour;
  EXPECT_THROW(behaviour.Accept({"RF", "COM3", ""}), std::runtime_error);
  EXPECT_EQ(unwritable.CommPort, "COM3");
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
