/*
 * Drives the administrator-password prompt, the change-password dialog and the about box through
 * the FormsTest fixture. As used here, driver_.Then<Form> queues an action for the next dialog of
 * that type once it is shown. CheckAdminPassword and ChangeAdminPassword open their modal dialog
 * and return after the queued action closes it, and messages_ records each message box instead of
 * showing it. Pending and Unexpected then confirm that no queued action went unused and no
 * unwanted dialog appeared. The last case checks each dialog's caption, size, font and control
 * placement against fixed figures.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "FormsTestSupport.h"
#include "host/qt/AboutFormUnit.h"
#include "host/qt/ChangePasswordFormUnit.h"
#include "host/qt/CheckPasswordFormUnit.h"

namespace korvel_test {
namespace {

// Expected boxes are compared whole, so text, caption and icon must all match.
const TMessage kWrongPassword{"密码错误 ！", "提示", TMessageIcon::Error};
const TMessage kMismatch{"您两次输入的密码不一致，请重新输入！", "提示", TMessageIcon::Error};
const TMessage kChanged{"管理员密码更改成功！", "提示", TMessageIcon::Information};

using DialogsTest = FormsTest;

// Answers the password prompt with `entry` and Enter.
std::function<void(TCheckPasswordForm*)> Enter(const QString& entry) {
  // The entry is captured by value because the action runs later, inside the modal dialog.
  return [entry](TCheckPasswordForm* form) {
    QTest::keyClicks(form->edtPswd, entry);
    QTest::keyClick(form->edtPswd, Qt::Key_Return);
  };
}

// Fills the change dialog and presses Enter in the confirmation.
std::function<void(TChangePasswordForm*)> Change(const QString& entry, const QString& again) {
  return [entry, again](TChangePasswordForm* form) {
    QTest::keyClicks(form->edtPswd, entry);
    QTest::keyClicks(form->edtConfirmPswd, again);
    QTest::keyClick(form->edtConfirmPswd, Qt::Key_Return);
  };
}

TEST_F(DialogsTest, PromptAcceptsTheTrimmedEntryOnEnterAndMasksIt) {
  UseOptions("[SysOption]\r\nPassword=secret\r\n");
  driver_.Then<TCheckPasswordForm>([](TCheckPasswordForm* form) {
    // Ten characters including the spaces show as ten asterisks, yet the entry is accepted because
    // surrounding spaces are trimmed before comparing.
    QTest::keyClicks(form->edtPswd, "  secret  ");
    EXPECT_EQ(form->edtPswd->displayText(), QString(10, '*'));
    QTest::keyClick(form->edtPswd, Qt::Key_Return);
  });
  EXPECT_TRUE(CheckAdminPassword());
  // A Pending count of 0 shows the queued action was used.
  EXPECT_EQ(driver_.Pending(), 0u);
  EXPECT_TRUE(messages_.All().empty());
}

TEST_F(DialogsTest, WrongEntryIsRefusedAndThePromptStaysForAnotherTry) {
  UseOptions("[SysOption]\r\nPassword=secret\r\n");
  driver_.Then<TCheckPasswordForm>([this](TCheckPasswordForm* form) {
    // These are one wrong letter case and one inner space. Each is refused with the wrong-password
    // box and leaves its text and the focus in the edit for another try.
    for (const char* wrong : {"Secret", "secre t"}) {
      form->edtPswd->setText(wrong);
      QTest::mouseClick(form->btnOK, Qt::LeftButton);
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(form->edtPswd->text(), wrong);
      EXPECT_EQ(form->focusWidget(), form->edtPswd);
    }
    EXPECT_EQ(messages_.All(), (std::vector<TMessage>{kWrongPassword, kWrongPassword}));
    form->edtPswd->setText("secret");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
  });
  EXPECT_TRUE(CheckAdminPassword());
}

TEST_F(DialogsTest, PromptClosedAnyOtherWayAnswersFalse) {
  // Cancel, Esc and closing the window each answer false even with the right password typed, and
  // no message is shown.
  const std::vector<std::function<void(TCheckPasswordForm*)>> ways = {
      [](TCheckPasswordForm* form) { QTest::mouseClick(form->btnCancel, Qt::LeftButton); },
      [](TCheckPasswordForm* form) { QTest::keyClick(form->edtPswd, Qt::Key_Escape); },
      [](TCheckPasswordForm* form) { form->close(); },
  };
  for (const auto& way : ways) {
    // Capturing way by reference holds because CheckAdminPassword runs the action before the loop
    // moves on.
    driver_.Then<TCheckPasswordForm>([&way](TCheckPasswordForm* form) {
      form->edtPswd->setText(InitialAdminPassword());
      way(form);
    });
    EXPECT_FALSE(CheckAdminPassword());
  }
  EXPECT_TRUE(driver_.Unexpected().empty());
  EXPECT_TRUE(messages_.All().empty());
}

TEST_F(DialogsTest, DifferentEntriesAreRefusedKeptAndNothingIsStored) {
  driver_.Then<TChangePasswordForm>([this](TChangePasswordForm* form) {
    form->edtPswd->setText("abc");
    form->edtConfirmPswd->setText("abd");
    // The mismatch box shows, both entries stay as typed and the dialog stays open; Esc then
    // closes it without saving.
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(messages_.All(), std::vector<TMessage>{kMismatch});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->edtPswd->text(), "abc");
    EXPECT_EQ(form->edtConfirmPswd->text(), "abd");
    QTest::keyClick(form->edtConfirmPswd, Qt::Key_Escape);
  });
  ChangeAdminPassword();
  EXPECT_EQ(driver_.Pending(), 0u);
  // Nothing was saved, so there is no Option.ini and the initial password still holds.
  EXPECT_FALSE(std::filesystem::exists(OptionFile()));
  EXPECT_TRUE(options_.PasswordMatches(InitialAdminPassword()));
}

TEST_F(DialogsTest, TwoEmptyEntriesMakeTheBlankEntryThePassword) {
  // An empty entry and a single space both trim to empty, so they agree and the blank entry
  // becomes the password.
  driver_.Then<TChangePasswordForm>(Change("", " "));
  ChangeAdminPassword();
  EXPECT_EQ(messages_.All(), std::vector<TMessage>{kChanged});
  // Three spaces trim to the same blank entry, so the prompt accepts them, and the initial
  // password no longer works.
  driver_.Then<TCheckPasswordForm>(Enter("   "));
  EXPECT_TRUE(CheckAdminPassword());
  driver_.Then<TCheckPasswordForm>(Enter(InitialAdminPassword()));
  EXPECT_FALSE(CheckAdminPassword());
}

TEST_F(DialogsTest, FailedSaveIsShownAndKeepsTheDialogOpen) {
  TSysOption unwritable(dir_.Path() + "/missing/Option.ini");
  // For this scope the program-wide SysOption points at options whose folder is missing, so the
  // save fails.
  TProgramWide unwritable_set(SysOption, &unwritable);
  driver_.Then<TChangePasswordForm>([this](TChangePasswordForm* form) {
    form->edtPswd->setText("x");
    form->edtConfirmPswd->setText("x");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    ASSERT_EQ(messages_.All().size(), 1u);
    const TMessage& shown = messages_.All()[0];
    // The failure is shown under the program's caption with an error icon and the file name, and
    // the dialog stays open until Cancel.
    EXPECT_EQ(shown.caption, "澜桥Vexa门锁接口");
    EXPECT_EQ(shown.icon, TMessageIcon::Error);
    EXPECT_NE(shown.text.find("Option.ini"), std::string::npos) << shown.text;
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
  });
  ChangeAdminPassword();
  EXPECT_EQ(driver_.Pending(), 0u);
}

// Control name, top-left corner, size (0 x 0: sized to its text) and caption.
struct Control {
  const char* name;
  QRect geometry;
  QString text;
};

// The helper fails the test for a missing control and checks each kind by its own rule: labels by
// text (except Image1, which must have a picture), buttons by caption, and line edits by password
// masking. Typing "ab" into each edit changes the dialog's state.
void ExpectLayout(QDialog& dialog, const QString& caption, QSize client,
                  const std::vector<Control>& controls) {
  EXPECT_EQ(dialog.windowTitle(), caption);
  EXPECT_EQ(dialog.size(), client);
  // Equal minimum and maximum sizes mean the border cannot resize the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed border";
  EXPECT_EQ(dialog.font().family(), "宋体");
  EXPECT_EQ(dialog.font().pixelSize(), 12);
  for (const Control& c : controls) {
    auto* widget = dialog.findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr) << c.name;
    if (c.geometry.size().isEmpty())
      EXPECT_EQ(widget->pos(), c.geometry.topLeft()) << c.name;
    else
      EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (std::string(c.name) == "Image1")
        EXPECT_FALSE(label->pixmap().isNull());
      else
        EXPECT_EQ(label->text(), c.text) << c.name;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), c.text) << c.name;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << c.name;
      edit->setText("ab");
      EXPECT_EQ(edit->displayText(), "**") << c.name;
    }
  }
}

TEST_F(DialogsTest, DialogsHaveTheirControlsWhereTheOperatorExpectsThem) {
  TCheckPasswordForm prompt(nullptr);
  ExpectLayout(prompt, "请输入管理员密码", {306, 140},
               {{"Image1", {28, 28, 32, 32}, ""},
                {"Label1", {88, 40, 0, 0}, "密码："},
                {"edtPswd", {128, 36, 153, 20}, ""},
                {"btnOK", {120, 96, 73, 23}, "确定"},
                {"btnCancel", {208, 96, 73, 23}, "取消"}});
  EXPECT_TRUE(prompt.btnOK->isDefault());

  TChangePasswordForm change(nullptr);
  ExpectLayout(change, "更改管理员密码", {346, 163},
               {{"Image1", {28, 24, 48, 48}, ""},
                {"Label1", {124, 32, 0, 0}, "新密码："},
                {"edtPswd", {176, 28, 137, 20}, ""},
                {"Label2", {100, 68, 0, 0}, "新密码确认："},
                {"edtConfirmPswd", {176, 64, 137, 20}, ""},
                {"btnOK", {154, 116, 73, 23}, "确定"},
                {"btnCancel", {242, 116, 73, 23}, "取消"}});
  EXPECT_TRUE(change.btnOK->isDefault());

  // The about box takes the program title and puts it in its caption after 关于.
  TAboutForm about("澜桥Vexa门锁接口");
  ExpectLayout(about, "关于 澜桥Vexa门锁接口", {413, 262},
               {{"Image1", {12, 12, 132, 238}, ""},
                {"lblAppTitle", {156, 16, 0, 0}, "澜桥Vexa门锁接口"},
                {"lblVersion", {156, 35, 0, 0}, "版本 1.0.0.0"},
                {"lblCopyright", {156, 53, 0, 0}, about.lblCopyright->text()},
                {"lblCompany", {156, 72, 0, 0}, about.lblCompany->text()},
                {"mmo", {156, 96, 245, 125}, ""},
                {"btnOK", {330, 230, 73, 23}, "确定(&O)"}});
  // Unlike the OK buttons of the two password dialogs, this OK button is not marked as the
  // default.
  EXPECT_FALSE(about.btnOK->isDefault()) << "the about box names no default button";
  EXPECT_FALSE(about.mmo->isEnabled());
  EXPECT_TRUE(about.mmo->toPlainText().isEmpty());
  EXPECT_FALSE(about.lblCopyright->text().isEmpty());
  EXPECT_FALSE(about.lblCompany->text().isEmpty());
}

}  // namespace
}  // namespace korvel_test
