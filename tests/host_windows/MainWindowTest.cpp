/*
 * Drives TMainWindow, the window logic that needs no toolkit, through RecordingView. That view
 * notes each call as a string and answers password prompts from a queue, so whole call sequences
 * compare as vectors. Each test calls FormCreate and FormDestroy itself; the checks here show them
 * writing the title and start line and starting the listener, then writing the stopped line. The
 * handler is swapped for EchoHandler, so a request sent to the listener comes back prefixed and
 * shows which memo was passed. Message boxes land in the fixture's messages_, or in a sink that a
 * test installs itself.
 */
#include <atomic>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <system_error>

#include "LoopbackSocket.h"
#include "WindowsTestSupport.h"
#include "app/ModeSetup.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "host/MainWindow.h"
#include "member/BaseMemberUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace korvel_test {
namespace {

// The window as a view sees it: every call noted; password prompts answered in turn.
class RecordingView : public TMainWindowView {
 public:
  void AppendInfoLine(const std::string& line) override { calls.push_back("line " + line); }
  void SetTitle(const std::string& title) override { calls.push_back("title " + title); }
  // The prompt is noted even when no answer is queued; an empty queue counts as a refusal.
  bool CheckAdminPassword() override {
    calls.push_back("password");
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ChangeAdminPassword() override { calls.push_back("change password"); }
  void ShowAboutBox(const std::string& title) override { calls.push_back("about " + title); }
  void RequestClose() override { calls.push_back("close"); }

  std::deque<bool> answers;
  std::vector<std::string> calls;
};

// Answers every request with "seen:" and the request, and notes the memo it was given.
class EchoHandler : public TMessageHandler {
 public:
  EchoHandler(TInfoMemo* memo, std::atomic<TInfoMemo*>* seen_memo) : TMessageHandler(memo) {
    *seen_memo = memo;
  }
  void HandleRequest(TConnection& connection, const std::string& RequestText) override {
    connection.WriteReply("seen:" + RequestText);
  }
};

class MainWindowTest : public WindowsTest {
 protected:
  MainWindowTest() {
    UseOptions("[SysOption]\r\nDoorlockPortNo=0\r\nPolicePortNo=0\r\nMemberPortNo=0\r\n");
  }

  // The operations of `mode`, serving with the echo handler.
  TModeOperations Echoing(TInterfaceMode mode, std::function<void()> test_dialog = {}) {
    // Takes the mode as an argument, not from InterfaceMode, so one test can go through all three
    // modes.
    TModeOperations operations = ModeOperationsFor(mode, std::move(test_dialog));
    operations.make_handler = [this](TInfoMemo* memo) {
      return std::make_unique<EchoHandler>(memo, &seen_memo_);
    };
    return operations;
  }

  RecordingView view_;
  TInfoMemo memo_;
  // Stays null until a handler is built.
  std::atomic<TInfoMemo*> seen_memo_{nullptr};
};

TEST_F(MainWindowTest, EachModeShowsItsTitleAndLinesAndListensOnItsPort) {
  struct Mode {
    TInterfaceMode mode;
    std::string title;
    std::string start_line;
    // The options field holding the mode's port, compared with what ModeOperationsFor picks.
    int32_t TSysOption::*port_no;
  };
  const std::vector<Mode> modes = {{TInterfaceMode::Doorlock, "澜桥Vexa门锁接口",
                                    "门锁接口监听服务器已经启动...", &TSysOption::DoorlockPortNo},
                                   {TInterfaceMode::Police, "澜桥Vexa公安接口",
                                    "公安接口监听服务器已经启动...", &TSysOption::PolicePortNo},
                                   {TInterfaceMode::Member, "澜桥Vexa会员卡接口",
                                    "会员卡接口监听服务器已经启动...", &TSysOption::MemberPortNo}};
  for (const Mode& m : modes) {
    // Cleared per mode so each mode's sequence compares on its own.
    view_.calls.clear();
    {
      // The inner scope destroys the window before its calls are compared.
      TMainWindow window(Echoing(m.mode), view_, &memo_);
      EXPECT_EQ(ModeOperationsFor(m.mode, {}).port_no, m.port_no);
      window.FormCreate();
      EXPECT_EQ(Exchange(window.Listener().Port(), "ping"),
                std::string("seen:ping\0", 10));
      EXPECT_EQ(seen_memo_.load(), &memo_);
      window.AboutActionExecute();
      // Appends the stopped line that closes each expected sequence.
      window.FormDestroy();
    }
    EXPECT_EQ(view_.calls,
              (std::vector<std::string>{"title " + m.title, "line " + m.start_line,
                                        "about " + m.title, "line 接口监听服务器已经停止。"}));
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainWindowTest, ATakenPortIsReportedAfterTheStartLine) {
  // Keeps the port bound, so the window's listener fails to bind it.
  const korvel_test::HeldPort taken;
  options_.DoorlockPortNo = taken.Port();
  TMainWindow window(Echoing(TInterfaceMode::Doorlock), view_, &memo_);
  std::vector<std::string> calls_at_message;
  SetMessageSink([&](const TMessage& message) {
    // Copies the calls made so far when the message arrives, to prove that the start line was
    // written before the error box.
    calls_at_message = view_.calls;
    messages_.push_back(message);
  });
  window.FormCreate();
  EXPECT_FALSE(window.Listener().Active());
  EXPECT_EQ(calls_at_message.back(), "line 门锁接口监听服务器已经启动...");
  EXPECT_EQ(messages_,
            (std::vector<TMessage>{{"Could not bind socket. Address and port are already in use. "
                                    "port " +
                                        std::to_string(taken.Port()) + ": " +
                                        std::system_category().message(EADDRINUSE) + ".",
                                    "澜桥Vexa门锁接口", TMessageIcon::Error}}));
}

TEST_F(MainWindowTest, APortOutsideTheTcpRangeIsRefusedRatherThanWrapped) {
  // 65536 + 8886 is 74422. The message shows 74422, not the 8886 that a 16-bit cut would give.
  for (const int32_t port : {65536 + 8886, -1}) {
    options_.DoorlockPortNo = port;
    TMainWindow window(Echoing(TInterfaceMode::Doorlock), view_, &memo_);
    window.FormCreate();
    EXPECT_FALSE(window.Listener().Active()) << port;
  }
  EXPECT_EQ(messages_, (std::vector<TMessage>{
                           {"Invalid port number 74422.", "澜桥Vexa门锁接口", TMessageIcon::Error},
                           {"Invalid port number -1.", "澜桥Vexa门锁接口", TMessageIcon::Error}}));
}

TEST_F(MainWindowTest, OptionsPasswordChangeAndClosingAskForThePasswordTestAndAboutDoNot) {
  class SettingsCounter : public TBaseDoorlock {
   public:
    void ShowSettings() override { ++shown; }
    int shown = 0;
  } device;
  int tests = 0;
  TMainWindow window(Echoing(TInterfaceMode::Doorlock, [&tests] { ++tests; }), view_, &memo_);

  // One answer queued, and used by Option; Test asks for nothing without a device.
  view_.answers = {true};
  window.Execute(TMainCommand::Test);
  window.Execute(TMainCommand::Option);
  EXPECT_EQ(tests, 0) << "no device attached";
  EXPECT_EQ(view_.calls, std::vector<std::string>{"password"});

  TProgramWide device_set(Doorlock, &device);
  view_.calls.clear();
  // Option refused, then accepted (device shown once); ChangePassword refused, then accepted
  // ("change password"); close query refused, then accepted. Test, About and Exit take no answer,
  // and Exit only asks the view to close.
  view_.answers = {false, true, false, true, false, true};
  window.Execute(TMainCommand::Option);
  window.Execute(TMainCommand::Option);
  window.Execute(TMainCommand::ChangePassword);
  window.Execute(TMainCommand::ChangePassword);
  EXPECT_FALSE(window.FormCloseQuery());
  EXPECT_TRUE(window.FormCloseQuery());
  window.Execute(TMainCommand::Test);
  window.Execute(TMainCommand::About);
  window.Execute(TMainCommand::Exit);
  EXPECT_EQ(device.shown, 1);
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"password", "password", "password", "password",
                                                   "change password", "password", "password",
                                                   "about 澜桥Vexa门锁接口", "close"}));
}

TEST_F(MainWindowTest, EachModesCommandsReachOnlyItsOwnAttachedObject) {
  class Device : public TBaseDoorlock {
   public:
    void ShowSettings() override { ++shown; }
    int shown = 0;
  } device;
  class Member : public TBaseMember {
   public:
    void ShowSettings() override { ++shown; }
    int shown = 0;
  } member;
  TProgramWide device_set(Doorlock, &device);
  TProgramWide member_set(MemberBackEnd, &member);
  int dialogs = 0;
  // Member settings reach only the member back end, and member Test opens the view's dialog.
  // Police settings touch nothing, and police Test with no back end attached shows no message.
  for (TInterfaceMode mode : {TInterfaceMode::Member, TInterfaceMode::Police}) {
    const TModeOperations operations = ModeOperationsFor(mode, [&dialogs] { ++dialogs; });
    operations.settings();
    operations.test();
  }
  EXPECT_EQ(device.shown, 0);
  EXPECT_EQ(member.shown, 1);
  EXPECT_EQ(dialogs, 1) << "the police Test shows the guest, not the view's dialog";
  EXPECT_EQ(messages_.size(), 0u) << "no police back end attached";
}

// A police back end that hands out its guest under its own lock, as the contract asks.
class LockedGuest : public TBasePolice {
 public:
  std::shared_ptr<const TGuest> GetCurrentGuest() override {
    std::lock_guard<std::mutex> hold(mutex);
    // Copies the guest under the lock, so the caller holds its own copy after the lock is
    // released.
    return guest ? std::make_shared<const TGuest>(*guest) : nullptr;
  }
  std::mutex mutex;
  const TGuest* guest = nullptr;
};

TEST_F(MainWindowTest, PoliceTestShowsTheCurrentGuestOnceTheBackEndIsFree) {
  LockedGuest police;
  // The field "A&B<" has characters that XML must escape.
  TGuest guest{"0801", "2008-03-15 12:00", "110101", "张三", "CHN", "1", "156", "11", "A&B<", ""};
  TGuest unreadable = guest;
  unreadable.GenderID = "male";
  // The mode is set before the window is built; the back end is attached afterwards, which is
  // enough, since Test looks it up when it runs.
  TProgramWide police_mode(InterfaceMode, TInterfaceMode::Police);
  TMainWindow window(Echoing(TInterfaceMode::Police), view_, &memo_);
  TProgramWide police_set(PoliceBackEnd, &police);

  std::vector<bool> free_at_message;
  // std::mutex::try_lock on the thread that already owns the mutex is undefined, so the check runs
  // on a separate thread and waits for its answer.
  SetMessageSink([&](const TMessage& message) {
    // Asked from another thread, as a PMS request would: is the back end free?
    free_at_message.push_back(std::async(std::launch::async, [&police] {
                                const bool free = police.mutex.try_lock();
                                if (free) police.mutex.unlock();
                                return free;
                              }).get());
    messages_.push_back(message);
  });
  const std::string title = "澜桥Vexa公安接口";
  police.guest = &guest;
  window.TestActionExecute();
  // With no guest, Test shows an information box instead.
  police.guest = nullptr;
  window.TestActionExecute();
  police.guest = &unreadable;
  // An unreadable guest throws and shows no box, so only two messages are captured.
  EXPECT_THROW(window.TestActionExecute(), std::invalid_argument);

  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0], (TMessage{GuestToXml(guest), title, TMessageIcon::None}));
  // Checks one derived field beyond the equality with GuestToXml: this guest yields a SalutationID
  // of 2.
  EXPECT_NE(messages_[0].text.find("<SalutationID>2</SalutationID>"), std::string::npos);
  EXPECT_EQ(messages_[1], (TMessage{"当前没有旅客登记信息。", title, TMessageIcon::Information}));
  // The back end was free when each box was shown, so a PMS request arriving meanwhile would not
  // wait on it.
  EXPECT_EQ(free_at_message, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace korvel_test
