/*
 * Drives the door-lock test dialog offscreen with real clicks and keys, on the same encoder-sim,
 * Client.mdb and message sink as the behaviour tests. Open builds the dialog with a fixed clock
 * and waits until it is shown. The tests then find widgets by object name, click them through
 * QTest, and judge the outcome by the encoder journal and the captured message boxes. They pin the
 * layout, captions and tab chain, check that Enter in an edit presses nothing, and check that the
 * doorlock mode's test command runs the dialog modally. main builds the QApplication that every
 * widget needs before any test runs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DoorlockTestFixture.h"
#include "app/QtWindows.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/qt/DoorlockTestFormUnit.h"
#include "host/InterfaceMode.h"
#include "host/MessageBox.h"
#include "server/MessageHandler.h"
#include "server/TcpServer.h"
#include "record_store/StoreTestSupport.h"

// Failure messages show a QString as its text.
void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

using namespace doorlock_test;

// The captions are Chinese, written here as UTF-8 literals.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The dialog, offscreen, in those surroundings.
class DoorlockTestFormTest : public DoorlockTestFixture {
 protected:
  // A dialog whose clock stands at `now`, shown.
  TDoorlockTestForm& Open(TDateTime now) {
    // Held in form_ so the dialog outlives this helper. As a member of the derived class it is
    // destroyed before the fixture closes the port.
    form_ = std::make_unique<TDoorlockTestForm>([now] { return now; });
    form_->show();
    // Clicks need a shown window. A failed wait is recorded, but the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }
  // A real press and release at the button's centre, so the click goes the way a user's would.
  static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  std::unique_ptr<TDoorlockTestForm> form_;
};

TEST_F(DoorlockTestFormTest, ControlsHaveTheirNamesPlacesCaptionsAndTabOrder) {
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  EXPECT_EQ(form.windowTitle(), Q("测试"));
  // Minimum equals maximum, so the dialog cannot be resized.
  EXPECT_EQ(form.size(), QSize(599, 394));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  EXPECT_EQ(form.font().pixelSize(), 11);
  struct Control {
    const char* name;
    QRect geometry;
    const char* text;
  };
  const Control controls[] = {
      {"OpenPortBtn", {144, 24, 75, 25}, "打开串口"},
      {"beepBtn", {280, 24, 75, 25}, "Beep"},
      {"ClosePortBtn", {424, 24, 75, 25}, "关闭串口"},
      {"Label2", {104, 152, 27, 13}, "楼号:"},
      {"RoomBuildingCodeTxt", {160, 152, 71, 21}, "00"},
      {"Label3", {248, 152, 27, 13}, "楼层:"},
      {"RoomFloorCodeTxt", {280, 152, 71, 21}, "01"},
      {"Label4", {392, 152, 27, 13}, "房号:"},
      {"RoomNoTxt", {424, 152, 71, 21}, "01"},
      {"Label7", {96, 200, 60, 13}, "起始时间："},
      {"CheckInDateTimeTxt", {160, 200, 121, 21}, "2024-05-20 09:30:00"},
      {"Label8", {304, 200, 12, 13}, "到"},
      {"CheckOutDateTimeTxt", {336, 200, 121, 21}, "2024-05-22 10:30:00"},
      {"WriteCardBtn", {424, 248, 75, 25}, "写卡"},
      {"IsCopyCheckBox", {320, 256, 57, 17}, "复制"},
      {"Label1", {104, 312, 24, 13}, "卡号"},
      {"CardNoTxt", {160, 304, 121, 21}, ""},
      {"ReadCardBtn", {320, 304, 75, 25}, "读卡"},
      {"EraseCardBtn", {424, 304, 75, 25}, "销卡"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    // Controls are found by object name, so renaming a control fails here.
    auto* widget = form.findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), c.geometry);
    QString text;
    // Buttons, labels and edits give their text; any other widget compares as an empty string.
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) text = e->text();
    EXPECT_EQ(text, Q(c.text));
  }
  EXPECT_FALSE(form.IsCopyCheckBox->isChecked());

  const Strings tab_order{
      "OpenPortBtn",         "ClosePortBtn", "CardNoTxt",     "RoomNoTxt",    "RoomFloorCodeTxt",
      "RoomBuildingCodeTxt", "ReadCardBtn",  "WriteCardBtn",  "EraseCardBtn", "CheckInDateTimeTxt",
      "CheckOutDateTimeTxt", "beepBtn",      "IsCopyCheckBox"};
  Strings chain;
  // Walks the circular focus chain from the first button back to it, keeping only widgets that
  // take Tab focus, which leaves out the labels.
  QWidget* widget = form.OpenPortBtn;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) chain.push_back(widget->objectName().toStdString());
    widget = widget->nextInFocusChain();
  } while (widget != form.OpenPortBtn);
  EXPECT_EQ(chain, tab_order);
}

// What each button does is TDoorlockTestBehaviour's; here, that the dialog hands it the
// typed texts, shows a read's number and shows a click's error.
TEST_F(DoorlockTestFormTest, ButtonsForwardTheTypedTextsAndShowTheResults) {
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  form.CheckInDateTimeTxt->setText("2008-03-15 14:30:00");
  form.CheckOutDateTimeTxt->setText("2008-03-17 12:00:00");
  form.RoomBuildingCodeTxt->setText("02");
  form.RoomFloorCodeTxt->setText("03");
  form.RoomNoTxt->setText("04");
  form.IsCopyCheckBox->setChecked(true);
  // The native store is not set here, so the typed codes and times go into the block unchanged,
  // even with copy ticked.
  Click(form.WriteCardBtn);
  ASSERT_EQ(Writes().size(), 1u);
  // From offset 8, 30 characters cover the room part and both times: 02 03 04, then 0803151430 and
  // 0803171200.
  EXPECT_EQ(Writes()[0].substr(8, 30),
            "0203040100"
            "0803151430"
            "0803171200");
  EXPECT_EQ(form.CardNoTxt->text(), "");  // the new card's number is not shown
  Click(form.ReadCardBtn);
  // The read shows the written card's number, which ends in its start digits 0803151430.
  EXPECT_EQ(form.CardNoTxt->text(), "2340803151430");

  // Only the lines these four clicks add are compared: beep adds one, erase and close add none,
  // and open adds open and beep.
  const std::string journal = Journal();
  Click(form.beepBtn);
  Click(form.EraseCardBtn);
  Click(form.ClosePortBtn);
  Click(form.OpenPortBtn);
  EXPECT_EQ(Journal(), journal + "beep 10\nopen\nbeep 10\n");
  EXPECT_TRUE(messages_.empty());

  form.CheckInDateTimeTxt->setText("abcdef");
  Click(form.WriteCardBtn);
  // A bad text ends in exactly one error box, captioned with the interface title, and no further
  // block is written.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].text.find("abcdef"), std::string::npos) << messages_[0].text;
  EXPECT_EQ(messages_[0].caption, InterfaceTitle(InterfaceMode));
  EXPECT_EQ(messages_[0].icon, TMessageIcon::Error);
  EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(DoorlockTestFormTest, EnterInAnEditPressesNoButton) {
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  // One spy per push button counts every clicked signal.
  std::vector<std::unique_ptr<QSignalSpy>> clicks;
  for (QPushButton* button : form.findChildren<QPushButton*>())
    clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
  const std::string journal = Journal();
  for (QLineEdit* edit : {form.RoomBuildingCodeTxt, form.RoomFloorCodeTxt, form.RoomNoTxt,
                          form.CheckInDateTimeTxt, form.CheckOutDateTimeTxt, form.CardNoTxt}) {
    edit->setFocus();
    // Both Return and keypad Enter are sent, since in a QDialog either key can press an
    // auto-default button. The spies and the journal show that no button was pressed, and the
    // visible check shows the dialog stayed open.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
  }
  for (const auto& spy : clicks) EXPECT_EQ(spy->count(), 0);
  EXPECT_EQ(Journal(), journal);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(DoorlockTestFormTest, TestCommandOfDoorlockModeRunsTheDialogModally) {
  // An empty function would mean the mode has no test command.
  const std::function<void()> test = QtTestDialog(TInterfaceMode::Doorlock);
  ASSERT_TRUE(test);
  QString title;
  QTimer poll;
  // test() blocks in the dialog's modal loop, so the check has to come from a timer that loop
  // runs. Every 10 ms the timer looks for the dialog, records its title and rejects it, which lets
  // test() return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<TDoorlockTestForm*>(QApplication::activeModalWidget())) {
      title = dialog->windowTitle();
      dialog->reject();
    }
  });
  poll.start(10);
  test();  // returns once the dialog is closed
  EXPECT_EQ(title, Q("测试"));
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication must exist before any widget, and it is built before gtest reads the arguments.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
