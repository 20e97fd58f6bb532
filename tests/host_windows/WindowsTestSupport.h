// Support for the host windows' behaviour tests: message boxes captured, and the system
// options of a run on Option.ini in a fresh folder, in door-lock mode. No toolkit.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PmsLoopback.h"
#include "common/ProgramWide.h"
#include "host/InterfaceMode.h"
#include "host/MessageBox.h"
#include "host/SysOptionUnit.h"

inline bool operator==(const TMessage& a, const TMessage& b) {
  return a.text == b.text && a.caption == b.caption && a.icon == b.icon;
}

inline void PrintTo(const TMessage& m, std::ostream* os) {
  *os << "{\"" << m.text << "\", \"" << m.caption << "\", icon " << static_cast<int>(m.icon) << "}";
}

namespace korvel_test {

class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest() : options_(OptionFile()) {
    previous_sink_ = SetMessageSink([this](const TMessage& m) { messages_.push_back(m); });
  }
  ~WindowsTest() override { SetMessageSink(previous_sink_); }

  std::string OptionFile() const { return dir_.Path() + "/Option.ini"; }

  // Writes Option.ini and loads it.
  void UseOptions(const std::string& ini) {
    std::ofstream(OptionFile(), std::ios::binary) << ini;
    options_.Load();
  }

  TempDir dir_;
  TSysOption options_;
  TProgramWide<TSysOption*> options_set_{SysOption, &options_};
  TProgramWide<TInterfaceMode> mode_set_{InterfaceMode, TInterfaceMode::Doorlock};
  std::vector<TMessage> messages_;
  TMessageSink previous_sink_;
};

}  // namespace korvel_test
