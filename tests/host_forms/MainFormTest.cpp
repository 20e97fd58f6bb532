/*
 * Tests the Qt main window over a live listener. Each test builds a TMainForm from the current
 * mode's operations, with the handler swapped for EchoHandler. A request sent through Exchange to
 * the listener therefore comes back prefixed, and the handler reports which memo it was built
 * with. Dialogs that an action opens run their modal loop inside trigger() or close(). The
 * fixture's ModalDriver answers them, so each step must be queued with Then before the call that
 * opens the dialog. Tests end by checking that no step is left and no unforeseen dialog opened.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <atomic>

#include "FormsTestSupport.h"
#include "app/ModeSetup.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "host/qt/AboutFormUnit.h"
#include "host/qt/ChangePasswordFormUnit.h"
#include "host/qt/CheckPasswordFormUnit.h"
#include "host/qt/MainFormUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace korvel_test {
namespace {

// Answers every request with "seen:" and the request, and notes the memo it was given.
class EchoHandler : public TMessageHandler {
 public:
  // Records the memo when the handler is built, so a test can compare it with the form's InfoMemo.
  explicit EchoHandler(TInfoMemo* memo, std::atomic<TInfoMemo*>* seen_memo)
      : TMessageHandler(memo) {
    *seen_memo = memo;
  }
  void HandleRequest(TConnection& connection, const std::string& RequestText) override {
    // The tests expect one NUL byte after this text, e.g. "ping" comes back as the 10 bytes
    // "seen:ping" plus NUL.
    connection.WriteReply("seen:" + RequestText);
  }
};

class MainFormTest : public FormsTest {
 protected:
  MainFormTest() {
    // All three ports are 0, so the tests read the listener's real port from Listener().Port() and
    // hard-code none.
    UseOptions("[SysOption]\r\nDoorlockPortNo=0\r\nPolicePortNo=0\r\nMemberPortNo=0\r\n");
  }

  // The operations of the run's mode, serving with the echo handler.
  TModeOperations Echo(std::function<void()> test_dialog = {}) {
    // Reads the program-wide InterfaceMode when called. A test that switches mode with
    // TProgramWide must do so before building the form.
    TModeOperations operations = ModeOperationsFor(InterfaceMode, std::move(test_dialog));
    // Only the handler factory is replaced; the settings, test and port of the mode stay as
    // ModeOperationsFor gives them.
    operations.make_handler = [this](TInfoMemo* memo) {
      return std::make_unique<EchoHandler>(memo, &seen_memo_);
    };
    return operations;
  }

  // Stays null until a handler is constructed.
  std::atomic<TInfoMemo*> seen_memo_{nullptr};
};

// Builds a driver step that types `entry` into the prompt and presses OK, e.g.
// driver_.Then<TCheckPasswordForm>(Answer("wrong")).
std::function<void(TCheckPasswordForm*)> Answer(const QString& entry) {
  return [entry](TCheckPasswordForm* form) {
    form->edtPswd->setText(entry);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
  };
}

void Cancel(TCheckPasswordForm* form) { QTest::mouseClick(form->btnCancel, Qt::LeftButton); }

std::vector<QString> Captions(const QList<QAction*>& actions) {
  std::vector<QString> captions;
  // Separators become "-", so a menu or tool bar compares with one vector literal.
  for (QAction* action : actions) captions.push_back(action->isSeparator() ? "-" : action->text());
  return captions;
}

TEST_F(MainFormTest, WindowHasItsMenusToolbarAndBars) {
  TMainForm form(Echo());
  EXPECT_EQ(form.size(), QSize(873, 500));
  const QList<QAction*> menus = form.menuBar()->actions();
  // ASSERT, not EXPECT, because the lines below index menus[0] to menus[2].
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(Captions(menus), (std::vector<QString>{"文件(&F)", "工具(&T)", "帮助(&H)"}));
  EXPECT_EQ(Captions(menus[0]->menu()->actions()), std::vector<QString>{"退出(&X)"});
  EXPECT_EQ(Captions(menus[1]->menu()->actions()),
            (std::vector<QString>{"选项(&O)...", "测试(&T)", "-", "更改管理员密码(&C)"}));
  EXPECT_EQ(Captions(menus[2]->menu()->actions()), std::vector<QString>{"关于(&A)..."});
  EXPECT_EQ(Captions(form.ToolBar->actions()),
            (std::vector<QString>{"选项(&O)...", "更改管理员密码(&C)", "-", "关于(&A)...", "-",
                                  "退出(&X)"}));
  for (QAction* action : form.ToolBar->actions()) {
    if (!action->isSeparator()) {
      // On failure, the action's objectName tells which button lacks its picture.
      EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    }
  }
  // The Test action is in the Tools menu but not on the tool bar, and has no icon.
  EXPECT_TRUE(form.TestAction->icon().isNull());
  EXPECT_EQ(form.ToolBar->height(), 25);
  EXPECT_EQ(form.StatusBar->height(), 21);
  EXPECT_FALSE(form.InfoMemo->isReadOnly());
}

TEST_F(MainFormTest, ShowsTheModesTitleAndLinesAndServesWithItsHandler) {
  // Set before the form is built, since both the title and the start line come from the mode.
  TProgramWide police_mode(InterfaceMode, TInterfaceMode::Police);
  const std::string title = "澜桥Vexa公安接口";
  // Held by pointer so that the form can be destroyed mid-test to check that MainForm is cleared.
  auto form = std::make_unique<TMainForm>(Echo());
  EXPECT_EQ(form->windowTitle().toStdString(), title);
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), title);
  EXPECT_EQ(form->InfoMemo->toPlainText().toStdString(), "公安接口监听服务器已经启动...");
  EXPECT_EQ(MainForm, form.get());

  EXPECT_EQ(Exchange(form->Listener().Port(), "ping"), std::string("seen:ping\0", 10));
  EXPECT_EQ(seen_memo_.load(), static_cast<TInfoMemo*>(form->InfoMemo));

  // Queued before the trigger: the About box runs modally inside trigger(), and this step clicks
  // OK from within that loop.
  driver_.Then<TAboutForm>([&title](TAboutForm* about) {
    EXPECT_EQ(about->windowTitle().toStdString(), "关于 " + title);
    EXPECT_EQ(about->lblAppTitle->text().toStdString(), title);
    EXPECT_EQ(about->lblVersion->text(), "版本 1.0.0.0");
    QTest::mouseClick(about->btnOK, Qt::LeftButton);
  });
  form->AboutAction->trigger();
  // Already 0 here, because trigger() returns only after the About box has closed.
  EXPECT_EQ(driver_.Pending(), 0u);
  form.reset();
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_TRUE(driver_.Unexpected().empty());
  EXPECT_TRUE(messages_.All().empty());
}

TEST_F(MainFormTest, ClosingNeedsThePasswordAndCancellingKeepsTheListener) {
  TMainForm form(Echo());
  QSignalSpy closed(&form, &TMainForm::Closed);
  // Shown, so that isVisible() below tells whether the close went through.
  form.show();

  driver_.Then<TCheckPasswordForm>(Cancel);
  // A cancelled prompt makes close() return false, and the listener still answers.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(Exchange(form.Listener().Port(), "still"), std::string("seen:still\0", 11));

  // A wrong entry leads to a second prompt, which is cancelled; both steps must be used up for
  // Pending() to reach 0.
  driver_.Then<TCheckPasswordForm>(Answer("wrong"));
  driver_.Then<TCheckPasswordForm>(Cancel);
  form.ExitAction->trigger();
  EXPECT_TRUE(form.isVisible());

  // The initial administrator password closes the window, and Closed is emitted exactly once.
  driver_.Then<TCheckPasswordForm>(Answer(InitialAdminPassword()));
  form.ExitAction->trigger();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(driver_.Pending(), 0u);
  EXPECT_TRUE(driver_.Unexpected().empty());
}

TEST_F(MainFormTest, OptionsAndPasswordChangeAskForThePasswordAndTestDoesNot) {
  class SettingsCounter : public TBaseDoorlock {
   public:
    void ShowSettings() override { ++shown; }
    int shown = 0;
  } device;
  int tests = 0;
  TMainForm form(Echo([&tests] { ++tests; }));

  // With no Doorlock attached, Test does nothing and asks for no password.
  form.TestAction->trigger();
  EXPECT_EQ(tests, 0) << "no device attached";
  // Options still asks for the password without a device, then shows nothing.
  driver_.Then<TCheckPasswordForm>(Answer(InitialAdminPassword()));
  form.OptionAction->trigger();
  EXPECT_EQ(device.shown, 0);

  // Attaches the counter as the program-wide Doorlock until the end of the test.
  TProgramWide device_set(Doorlock, &device);
  driver_.Then<TCheckPasswordForm>(Cancel);
  form.OptionAction->trigger();
  EXPECT_EQ(device.shown, 0);
  driver_.Then<TCheckPasswordForm>(Answer(InitialAdminPassword()));
  form.OptionAction->trigger();
  EXPECT_EQ(device.shown, 1);

  driver_.Then<TCheckPasswordForm>(Cancel);
  form.ChangePasswordAction->trigger();
  // A correct password opens the change-password form, which is cancelled unchanged.
  driver_.Then<TCheckPasswordForm>(Answer(InitialAdminPassword()));
  driver_.Then<TChangePasswordForm>(
      [](TChangePasswordForm* change) { QTest::mouseClick(change->btnCancel, Qt::LeftButton); });
  form.ChangePasswordAction->trigger();

  // No step is queued, so any prompt here would count as unexpected.
  form.TestAction->trigger();
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(driver_.Pending(), 0u);
  EXPECT_TRUE(driver_.Unexpected().empty());
}

TEST_F(MainFormTest, AnErrorOfACommandIsShownInAnErrorBox) {
  class Unreadable : public TBasePolice {
   public:
    std::shared_ptr<const TGuest> GetCurrentGuest() override {
      // GenderID is "male" here, where the readable guest in the window tests has "1". Those tests
      // show that such a guest makes the Test command throw std::invalid_argument.
      TGuest guest{"0801", "2008-03-15 12:00", "110101", "张三", "CHN", "male", "", "", "", ""};
      return std::make_shared<const TGuest>(guest);
    }
  } police;
  TProgramWide police_mode(InterfaceMode, TInterfaceMode::Police);
  TProgramWide police_set(PoliceBackEnd, &police);
  TMainForm form(Echo());
  form.TestAction->trigger();
  // The form turns that exception into exactly one captured message box, titled with the police
  // mode's title.
  ASSERT_EQ(messages_.All().size(), 1u);
  EXPECT_EQ(messages_.All()[0].caption, "澜桥Vexa公安接口");
  EXPECT_EQ(messages_.All()[0].icon, TMessageIcon::Error);
}

}  // namespace
}  // namespace korvel_test
