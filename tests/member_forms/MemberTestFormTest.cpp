/*
 * Tests the Qt member-card test form as a real, shown window: its controls' names, places and
 * captions, and what each button passes to a RecordingMember attached as the program-wide member
 * back end. It also checks what a read fills in and that a back-end error becomes an error box.
 * The fixture builds the back end and its attachment before the form, swaps in a capturing message
 * sink, and restores the sink on destruction. main creates the QApplication that the widgets and
 * QTest need before any test runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "RecordingMember.h"
#include "app/QtWindows.h"
#include "common/ProgramWide.h"
#include "common/Text.h"
#include "host/InterfaceMode.h"
#include "host/MessageBox.h"
#include "member/qt/MemberTestFormUnit.h"

namespace {

using korvel::Utf8ToGbk;
using korvel_test::RecordingMember;
using korvel_test::Text;

// Converts UTF-8 literals to QString for comparison with widget texts.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class MemberTestFormTest : public ::testing::Test {
 protected:
  MemberTestFormTest() {
    previous_sink_ = SetMessageSink([this](const TMessage& m) { messages_.push_back(m); });
    form_.show();
    // Waits for the window to be exposed so simulated mouse and key events reach its controls.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
  ~MemberTestFormTest() override { SetMessageSink(previous_sink_); }

  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  RecordingMember back_end_;
  TProgramWide<TBaseMember*> attach_{MemberBackEnd, &back_end_};
  TMessageSink previous_sink_;
  std::vector<TMessage> messages_;
  TMemberTestForm form_;
};

TEST_F(MemberTestFormTest, ControlsHaveTheirNamesPlacesAndCaptions) {
  EXPECT_EQ(form_.windowTitle(), Q("测试"));
  EXPECT_EQ(form_.size(), QSize(441, 311));
  struct Control {
    const char* name;
    QRect geometry;  // an empty size: only the position is fixed
    const char* text;
  };
  const Control controls[] = {
      {"OpenPortBtn", {24, 16, 75, 25}, "打开串口"},    {"beepBtn", {160, 16, 75, 25}, "Beep"},
      {"ClosePortBtn", {296, 16, 75, 25}, "关闭串口"},  {"Label3", {94, 83, 0, 0}, "类型"},
      {"ChannelCmb", {150, 77, 169, 21}, "酒店会员卡"}, {"Label1", {94, 133, 0, 0}, "卡号"},
      {"CardNoEdit", {150, 125, 169, 21}, ""},          {"Label2", {94, 173, 0, 0}, "密码:"},
      {"PasswordEdit", {150, 165, 169, 21}, ""},        {"ReadCardBtn", {118, 221, 75, 25}, "读卡"},
      {"WriteCardBtn", {238, 221, 75, 25}, "写卡"},
  };
  // Each control is found by object name; for the combo box the checked text is its current text,
  // so the hotel-card item must be selected at start.
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* widget = form_.findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->pos(), c.geometry.topLeft());
    if (!c.geometry.isEmpty()) {
      EXPECT_EQ(widget->size(), c.geometry.size());
    }
    QString text;
    if (auto* b = qobject_cast<QPushButton*>(widget)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) text = e->text();
    if (auto* cb = qobject_cast<QComboBox*>(widget)) text = cb->currentText();
    EXPECT_EQ(text, Q(c.text));
  }
  ASSERT_EQ(form_.ChannelCmb->count(), 2);
  EXPECT_EQ(form_.ChannelCmb->itemText(1), Q("澜桥联盟卡"));
  // Editable with two items, so any text can be typed in as the card type.
  EXPECT_TRUE(form_.ChannelCmb->isEditable());
}

// Each case sets the card type, then clicks Read and Write; only the exact hotel-card text, chosen
// or typed, gives -1, while anything else, even with a trailing blank, gives 11.
TEST_F(MemberTestFormTest, ChannelIsMinusOneOnlyForTheHotelCardText) {
  struct Case {
    std::function<void(QComboBox*)> choose;
    int32_t channel;
  };
  const Case cases[] = {
      {[](QComboBox*) {}, -1},
      {[](QComboBox* c) { c->setCurrentIndex(1); }, 11},
      {[](QComboBox* c) { c->setEditText(Q("其他卡")); }, 11},
      {[](QComboBox* c) { c->setEditText(Q("酒店会员卡 ")); }, 11},
      {[](QComboBox* c) { c->setEditText(Q("酒店会员卡")); }, -1},
  };
  std::vector<int32_t> expected;
  for (const Case& c : cases) {
    c.choose(form_.ChannelCmb);
    Click(form_.ReadCardBtn);
    Click(form_.WriteCardBtn);
    expected.push_back(c.channel);
  }
  std::vector<int32_t> read_channels, write_channels;
  for (const auto& read : back_end_.Reads()) read_channels.push_back(read.Channel);
  for (const auto& write : back_end_.Writes()) write_channels.push_back(write.Channel);
  EXPECT_EQ(read_channels, expected);
  EXPECT_EQ(write_channels, expected);
}

TEST_F(MemberTestFormTest, ReadShowsCardNumberAndPasswordAndNullAsEmpty) {
  back_end_.CardNo = "M-0001";
  back_end_.Password = Utf8ToGbk("密码1");
  back_end_.GuestName = "not shown";
  // The form has fields only for card number and password; both are converted from GBK for
  // display.
  Click(form_.ReadCardBtn);
  EXPECT_EQ(form_.CardNoEdit->text(), Q("M-0001"));
  EXPECT_EQ(form_.PasswordEdit->text(), Q("密码1"));

  back_end_.ReadResult = false;
  back_end_.CardNo.reset();
  back_end_.Password.reset();
  // A failed read with null texts clears both fields instead of keeping the earlier values, and
  // shows no message.
  Click(form_.ReadCardBtn);
  EXPECT_EQ(form_.CardNoEdit->text(), "");
  EXPECT_EQ(form_.PasswordEdit->text(), "");

  ASSERT_EQ(back_end_.Reads().size(), 2u);
  EXPECT_FALSE(back_end_.Reads()[0].ReadFlag);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MemberTestFormTest, WritePassesTheCardNumberInGbkOrNullWhenEmpty) {
  // The password field plays no part in a write: the first write, with an empty card number,
  // passes null, the second the number in GBK.
  form_.PasswordEdit->setText("ignored");
  Click(form_.WriteCardBtn);
  form_.CardNoEdit->setText(Q("会员01"));
  Click(form_.WriteCardBtn);

  const auto writes = back_end_.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].CardNo, std::nullopt);
  EXPECT_EQ(writes[1].CardNo, Text(Utf8ToGbk("会员01")));
  for (const auto& write : writes) {
    EXPECT_EQ(write.ExtraA, std::nullopt);
    EXPECT_EQ(write.ExtraB, std::nullopt);
    EXPECT_EQ(write.ExtraC, std::nullopt);
  }
  EXPECT_TRUE(messages_.empty());
}

// Return and Enter in the combo box's line edit or either text edit press no button and add no
// combo item, leaving the typed text current.
TEST_F(MemberTestFormTest, EnterPressesNoButtonAndAddsNoChannel) {
  form_.ChannelCmb->setEditText(Q("其他卡"));
  for (QWidget* edit :
       {static_cast<QWidget*>(form_.ChannelCmb->lineEdit()),
        static_cast<QWidget*>(form_.CardNoEdit), static_cast<QWidget*>(form_.PasswordEdit)}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
  }
  EXPECT_EQ(back_end_.PortCalls(), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(back_end_.Reads().empty());
  EXPECT_TRUE(back_end_.Writes().empty());
  EXPECT_EQ(form_.ChannelCmb->count(), 2);
  EXPECT_EQ(form_.ChannelCmb->currentText(), Q("其他卡"));
}

TEST_F(MemberTestFormTest, PortButtonsMakeOneCallEach) {
  Click(form_.OpenPortBtn);
  Click(form_.beepBtn);
  Click(form_.beepBtn);
  Click(form_.ClosePortBtn);
  EXPECT_EQ(back_end_.PortCalls(), (std::vector<int>{1, 1, 2}));
}

TEST_F(MemberTestFormTest, BackEndErrorIsShownAsAnErrorBox) {
  struct Failing : RecordingMember {
    bool Beep() override { throw std::runtime_error("Encoder not answering"); }
  } failing;
  // Replaces the fixture's back end for this test's scope only.
  TProgramWide attach(MemberBackEnd, &failing);
  Click(form_.beepBtn);
  ASSERT_EQ(messages_.size(), 1u);
  // The form catches the exception and shows it as an error box, with a full stop added and
  // captioned with the title for the current interface mode.
  EXPECT_EQ(messages_[0].text, "Encoder not answering.");
  EXPECT_EQ(messages_[0].caption, InterfaceTitle(InterfaceMode));
  EXPECT_EQ(messages_[0].icon, TMessageIcon::Error);
}

TEST(MemberTestAction, OpensTheDialogModallyAndFreesItWhenItCloses) {
  const std::function<void()> test_action = QtTestDialog(TInterfaceMode::Member);
  ASSERT_TRUE(test_action);
  QPointer<TMemberTestForm> shown;
  bool opened = false;
  // Fires inside the modal loop that test_action runs, finds the form as the active modal widget
  // and closes it. The QPointer turns null once the form is deleted, which shows the form was
  // freed on close.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    shown = qobject_cast<TMemberTestForm*>(modal);
    opened = !shown.isNull();
    if (modal) modal->close();
  });
  test_action();
  EXPECT_TRUE(opened) << "no member test dialog was open";
  EXPECT_TRUE(shown.isNull()) << "the dialog was not freed";
}

}  // namespace

int main(int argc, char** argv) {
  // The QApplication must exist before any widget, and each form fixture makes its form in its
  // constructor.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
