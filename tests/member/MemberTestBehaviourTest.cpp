// The member-card test dialog's behaviour with no window: what each button passes to the
// back end, what a read shows, and when a message the back end raises is shown.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "CInterfaceRoute.h"
#include "RecordingMember.h"
#include "common/Text.h"
#include "host/MessageBox.h"
#include "member/MemberTestBehaviour.h"

namespace {

using korvel::Utf8ToGbk;
using korvel_test::BackEndRoute;
using korvel_test::RecordingMember;
using korvel_test::Text;

// Every case runs with the back end attached as a C++ class and through the C interface.
class MemberTestBehaviour : public ::testing::TestWithParam<BackEndRoute> {};

// Channel is -1 only for the exact hotel-card text; a trailing blank, the other card type or empty
// text gives 11. An empty card number is passed as null and any other in GBK, and the A, B and C
// texts as null.
TEST_P(MemberTestBehaviour, PassesTheChannelOfTheTextAndTheCardNumberInGbk) {
  struct Case {
    const char* channel_text;
    int32_t channel;
    const char* card_no;
    Text passed;
  };
  const Case cases[] = {
      {"酒店会员卡", -1, "", std::nullopt},
      {"澜桥联盟卡", 11, "会员01", Utf8ToGbk("会员01")},
      {"酒店会员卡 ", 11, "M-1", Text("M-1")},
      {"", 11, "M-2", Text("M-2")},
  };
  RecordingMember back_end;
  korvel_test::ScopedMemberRoute attach(GetParam(), &back_end);
  // One behaviour object serves every case, and each case adds one write then one read, so record
  // i belongs to case i.
  const TMemberTestBehaviour behaviour;
  for (const Case& c : cases) {
    behaviour.WriteCard(c.card_no, c.channel_text);
    behaviour.ReadCard(c.channel_text);
  }
  ASSERT_EQ(back_end.Writes().size(), std::size(cases));
  ASSERT_EQ(back_end.Reads().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].channel_text);
    const auto write = back_end.Writes()[i];
    EXPECT_EQ(write.Channel, cases[i].channel);
    EXPECT_EQ(write.CardNo, cases[i].passed);
    EXPECT_EQ(write.ExtraA, std::nullopt);
    EXPECT_EQ(write.ExtraB, std::nullopt);
    EXPECT_EQ(write.ExtraC, std::nullopt);
    EXPECT_EQ(back_end.Reads()[i].Channel, cases[i].channel);
    // The dialog's reads pass a false read flag.
    EXPECT_FALSE(back_end.Reads()[i].ReadFlag);
  }
}

TEST_P(MemberTestBehaviour, ReadShowsWhatWasHandedOutWhateverTheResult) {
  RecordingMember back_end;
  korvel_test::ScopedMemberRoute attach(GetParam(), &back_end);
  back_end.CardNo = "M-0001";
  back_end.Password = Utf8ToGbk("密码1");
  const TMemberTestBehaviour behaviour;
  // Handed-out texts are shown converted from GBK to UTF-8.
  TMemberCardShown shown = behaviour.ReadCard("酒店会员卡");
  EXPECT_EQ(shown.CardNo, "M-0001");
  EXPECT_EQ(shown.Password, "密码1");

  back_end.ReadResult = false;
  back_end.Password.reset();
  // They are shown even when the read returns false, and a null text shows as empty, so the card
  // number stays while the password clears.
  shown = behaviour.ReadCard("酒店会员卡");
  EXPECT_EQ(shown.CardNo, "M-0001");
  EXPECT_EQ(shown.Password, "");
}

// With no back end attached each button returns without effect or exception, and a read shows
// empty texts.
TEST_P(MemberTestBehaviour, ButtonsDoNothingWithoutABackEnd) {
  korvel_test::ScopedMemberRoute detach(GetParam(), nullptr);
  const TMemberTestBehaviour behaviour;
  behaviour.OpenPort();
  behaviour.WriteCard("1", "");
  const TMemberCardShown shown = behaviour.ReadCard("");
  EXPECT_EQ(shown.CardNo, "");
  EXPECT_EQ(shown.Password, "");
}

TEST_P(MemberTestBehaviour, PortButtonsReachTheBackEnd) {
  RecordingMember back_end;
  korvel_test::ScopedMemberRoute attach(GetParam(), &back_end);
  const TMemberTestBehaviour behaviour;
  behaviour.OpenPort();
  behaviour.Beep();
  behaviour.Beep();
  behaviour.ClosePort();
  // Two Beep calls make the third count 2; open and close count one each.
  EXPECT_EQ(back_end.PortCalls(), (std::vector<int>{1, 1, 2}));
}

// A back end that raises a message box while it holds its own lock, as one that reports
// a port it cannot open might, and may then throw.
class LockingMember : public TBaseMember {
 public:
  bool throws = false;
  std::mutex lock;

  bool OpenPort() override { return Report(); }
  bool ClosePort() override { return Report(); }
  bool Beep() override { return Report(); }
  bool WriteCard(const char*, const char*, const char*, const char*, int32_t) override {
    return Report();
  }
  bool ReadCard(bool, const char*&, const char*&, const char*&, const char*&, const char*&,
                int32_t) override {
    return Report();
  }

 private:
  // Shows the box while holding lock, so a sink that received it at once would find the lock
  // taken.
  bool Report() {
    const std::lock_guard<std::mutex> held(lock);
    ShowMessageBox({"串口打开失败", "提示", TMessageIcon::Error});
    if (throws) throw std::runtime_error("Encoder not answering");
    return false;
  }
};

// The sink tries the back end's lock, which is free only if the message waited until the back-end
// call returned. Five buttons are pressed twice, the second time throwing, so all ten messages
// must see a free lock, and a throwing call must still show its message before the runtime_error
// reaches the caller.
TEST_P(MemberTestBehaviour, MessageOfTheBackEndIsShownOnceItsCallHasReturned) {
  LockingMember back_end;
  korvel_test::ScopedMemberRoute attach(GetParam(), &back_end);
  std::vector<bool> lock_free_when_shown;
  const TMessageSink previous = SetMessageSink([&](const TMessage&) {
    const bool free = back_end.lock.try_lock();
    // Released at once so the back end can take the lock again on the next press.
    if (free) back_end.lock.unlock();
    lock_free_when_shown.push_back(free);
  });
  const TMemberTestBehaviour behaviour;
  const std::function<void()> buttons[] = {
      [&] { behaviour.OpenPort(); },
      [&] { behaviour.ClosePort(); },
      [&] { behaviour.Beep(); },
      [&] { behaviour.ReadCard(""); },
      [&] { behaviour.WriteCard("1", ""); },
  };
  for (const auto& press : buttons) press();
  back_end.throws = true;
  for (const auto& press : buttons) EXPECT_THROW(press(), std::runtime_error);
  // Restored before the check since the sink's lambda refers to locals of this test.
  SetMessageSink(previous);
  EXPECT_EQ(lock_free_when_shown, std::vector<bool>(10, true));
}

INSTANTIATE_TEST_SUITE_P(Routes, MemberTestBehaviour,
                         ::testing::Values(BackEndRoute::Cpp, BackEndRoute::CInterface),
                         korvel_test::RouteName);

}  // namespace
