// A fixture for the settings dialog's tests: door-lock options of its own in a temporary
// Option.ini, installed as DoorLockOptions, and the message boxes captured instead of
// shown. Both are put back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PmsLoopback.h"
#include "common/ProgramWide.h"
#include "common/Text.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "host/MessageBox.h"

class DoorLockOptionsFixture : public ::testing::Test {
 protected:
  DoorLockOptionsFixture() {
    previous_sink_ = SetMessageSink([this](const TMessage& m) { messages_.push_back(m); });
  }
  ~DoorLockOptionsFixture() override { SetMessageSink(previous_sink_); }

  // Option.ini holding `section` as the door-lock options, loaded.
  void Store(const std::string& section) {
    std::ofstream(path_) << korvel::Utf8ToGbk("[DoorLockOptions]\r\n" + section);
    options_.Load();
  }
  // Option.ini as it stands, in UTF-8.
  std::string File() const { return korvel::GbkToUtf8(korvel_test::ReadBytes(path_)); }

  korvel_test::TempDir dir_;
  std::string path_ = dir_.Path() + "/Option.ini";
  TDoorLockOptions options_{path_};
  TProgramWide<TDoorLockOptions*> options_set_{DoorLockOptions, &options_};
  TMessageSink previous_sink_;
  std::vector<TMessage> messages_;
};
