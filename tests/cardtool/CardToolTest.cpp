/*
 * Drives the card tool's window with Qt Test against a simulated encoder process, then checks the
 * window and the card data the simulator records. Each test points KORVEL_SERIAL_DIR at a fresh
 * temporary folder. StartSim links the simulator at a file in that folder named after the port,
 * and gives it card.hex as the card and journal as its record of encoder calls. Tool messages are
 * collected in messages_, so a test can count them. Open builds and shows the window, and clicks
 * then run the writes, reads and beeps, whose results appear in lstexesta, the card file and the
 * journal.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EncoderSimProcess.h"
#include "PmsLoopback.h"
#include "cardtool/MaskedText.h"
#include "cardtool/ToolMessageBox.h"
#include "cardtool/qt/rwrf.h"
#include "common/DateTime.h"
#include "encoder/EncoderCalls.h"
#include "encoder/EncoderProtocol.h"
#include "encoder/KeyCardBlock.h"

// Failure messages show a QString as its text.
void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

using korvel_test::ReadBytes;

// Test sources hold UTF-8 text, so Chinese captions must pass through fromUtf8 before they can
// equal the text Qt shows.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
// The typed characters of one of the window's masked edits.
std::string Typed(const QLineEdit* edit) {
  // Finds the edit's mask in the full edition's layout by object name and keeps only the typed
  // characters: a validity edit showing 08/12/31 23:59:45 gives 081231235945.
  for (const korvel::ControlLayout& control : CardToolLayout(TToolEdition::Full).controls)
    if (control.name == edit->objectName().toStdString())
      return TypedCharacters(control.mask, edit->displayText().toStdString());
  // An edit that has no entry in the layout gives its plain text.
  return edit->text().toStdString();
}

class CardToolTest : public ::testing::Test {
 protected:
  // The variable is set before any window exists, so the tool looks for ports in the temporary
  // folder where the simulator links.
  CardToolTest() {
    ::setenv("KORVEL_SERIAL_DIR", dir_.Path().c_str(), 1);
    // The previous sink is kept so the destructor can put it back; every message the tool raises
    // is stored in order instead of being shown.
    previous_sink_ = SetToolMessageSink([this](const TToolMessage& m) { messages_.push_back(m); });
    // 48 hex digits is the length of each block written below (8+8+2+10+10+8+2), so the card
    // starts as an all-zero block.
    std::ofstream(Path("card.hex")) << std::string(48, '0') << "\n";
  }
  // The form is closed first, while the sink still points at messages_ and the variable is still
  // set.
  ~CardToolTest() override {
    if (form_) form_->close();  // closes the port as the operator's close would
    SetToolMessageSink(previous_sink_);
    ::unsetenv("KORVEL_SERIAL_DIR");
  }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  // One line per encoder call, e.g. "open\nwrite <block>\nbeep 10\n".
  std::string Journal() const { return ReadBytes(Path("journal")); }

  // The simulator reads and writes card.hex and appends to journal; extra appends further
  // arguments after the fixed ones.
  std::unique_ptr<korvel_test::EncoderSimProcess> StartSim(const std::string& port = "COM1",
                                                           std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--link",         Path(port),  "--card",
                                       Path("card.hex"), "--journal", Path("journal")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return std::make_unique<korvel_test::EncoderSimProcess>(arguments);
  }

  // Any earlier form is replaced. Waiting until the window is exposed lets later mouse clicks
  // reach real widgets, and the fixture keeps the form so the destructor can close it.
  TForm1& Open(TToolEdition edition) {
    form_ = std::make_unique<TForm1>(edition);
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }

  static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The edit is cleared and then typed key by key, so the edit mask handles each character as it
  // would an operator's keys.
  static void Retype(QLineEdit* edit, const char* text) {
    edit->clear();
    QTest::keyClicks(edit, Q(text));
  }
  // True only when all three card buttons are enabled; they start disabled and are enabled once
  // the port opens.
  static bool CardButtonsEnabled(const TForm1& form) {
    return form.butWr->isEnabled() && form.butRD->isEnabled() && form.butBeep->isEnabled();
  }

  korvel_test::TempDir dir_;
  TToolMessageSink previous_sink_;
  // Every tool message raised during the test, in order.
  std::vector<TToolMessage> messages_;
  std::unique_ptr<TForm1> form_;
};

// Checks the title, size, each control's name, position and caption, the button states, the port
// box and the default validity range.
TEST_F(CardToolTest, FullEditionControlsHaveTheirNamesPlacesAndTexts) {
  // before and after bracket the window's creation, so the clock-based defaults can be checked to
  // lie within that span.
  const TDateTime before = korvel::Now();
  TForm1& form = Open(TToolEdition::Full);
  const TDateTime after = korvel::Now();
  EXPECT_EQ(form.windowTitle(), Q("科维尔07测试工具"));
  EXPECT_EQ(form.size(), QSize(696, 346));
  struct Control {
    const char* name;
    QPoint position;
    const char* text;  // a label's or button's caption, an edit's shown text
  };
  const Control controls[] = {
      {"Label12", {32, 24}, "卡类型:"},
      {"Edit0", {88, 24}, "01"},
      {"Label1", {32, 56}, "酒店代码:"},
      {"Edit1", {88, 55}, "12 34 56"},
      {"Label2", {208, 56}, "区域号:"},
      {"Edit2", {256, 56}, "00"},
      {"Label3", {368, 56}, "楼层:"},
      {"Edit3", {400, 56}, "01"},
      {"Label4", {504, 56}, "房号:"},
      {"Edit4", {536, 56}, "01"},
      {"Label5", {32, 96}, "卡序号:"},
      {"Edit5", {88, 96}, "01"},
      {"Label6", {192, 96}, "终止标识:"},
      {"Edit6", {256, 96}, "00"},
      {"Label7", {32, 144}, "起始时间："},
      {"Label8", {216, 144}, "到"},
      {"Label9", {32, 192}, "有效时段:"},
      {"Edit9", {96, 192}, "00:00"},
      {"Label10", {160, 192}, "至"},
      {"edit10", {184, 192}, "23:59"},
      {"Label11", {32, 232}, "延续楼层/子房号:"},
      {"Edit11", {136, 232}, "00"},
      {"lstexesta", {32, 264}, ""},
      {"ComboBox1", {451, 99}, "0"},
      {"butOpen", {536, 96}, "打开串口"},
      {"butBeep", {536, 144}, "Beep"},
      {"butWr", {536, 184}, "制卡"},
      {"butRD", {536, 224}, "读卡"},
      {"butClose", {536, 264}, "EXIT"},
  };
  // SCOPED_TRACE puts the control's name on any failure inside the loop.
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* widget = form.findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->pos(), c.position);
    QString text;
    // Each widget kind keeps its caption in a different property; for an edit it is the shown
    // text, with the mask's separators, e.g. "12 34 56".
    if (auto* b = qobject_cast<QPushButton*>(widget)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) text = e->displayText();
    if (auto* cb = qobject_cast<QComboBox*>(widget)) text = cb->currentText();
    EXPECT_EQ(text, Q(c.text));
  }
  // The two validity edits are checked apart because their text depends on the clock.
  EXPECT_EQ(form.EDIT7->pos(), QPoint(96, 144));
  EXPECT_EQ(form.EDIT8->pos(), QPoint(240, 144));
  EXPECT_TRUE(form.butOpen->isEnabled());
  EXPECT_TRUE(form.butClose->isEnabled());
  EXPECT_FALSE(form.butWr->isEnabled() || form.butRD->isEnabled() || form.butBeep->isEnabled());
  // The port box offers the digits 0 to 9 and is editable, so a digit can also be typed into it.
  ASSERT_EQ(form.ComboBox1->count(), 10);
  EXPECT_EQ(form.ComboBox1->itemText(9), "9");
  EXPECT_TRUE(form.ComboBox1->isEditable());

  // The validity runs from an hour before the window was made to two days after.
  auto digits = [](TDateTime t) { return korvel::FormatDateTime("yymmddhhnnss", t); };
  // TDateTime counts days, so 1.0 / 24 is one hour. Equal-length yymmddhhnnss strings compare like
  // the times they show within one century, so string bounds work here.
  EXPECT_GE(Typed(form.EDIT7), digits(before - 1.0 / 24));
  EXPECT_LE(Typed(form.EDIT7), digits(after - 1.0 / 24));
  EXPECT_GE(Typed(form.EDIT8), digits(before + 2));
  EXPECT_LE(Typed(form.EDIT8), digits(after + 2));
  EXPECT_EQ(form.EDIT7->displayText().size(), 17);  // YY/MM/DD HH:NN:SS
}

// With no port box the port is fixed, and the simulator links at COM1.
TEST_F(CardToolTest, PlainEditionHasNoPortBoxAndOpensCom1) {
  auto sim = StartSim("COM1");
  TForm1& form = Open(TToolEdition::Plain);
  EXPECT_EQ(form.windowTitle(), "Form1");
  EXPECT_EQ(form.ComboBox1, nullptr);
  EXPECT_EQ(form.findChild<QComboBox*>("ComboBox1"), nullptr);
  Click(form.butOpen);
  EXPECT_EQ(form.lstexesta->text(), "Open com1 OK");
  EXPECT_TRUE(CardButtonsEnabled(form));
}

// Writes the default fields, then distinct ones, reads them back into cleared edits, and checks
// the card file and the journal after each step.
TEST_F(CardToolTest, WritesTheTypedFieldsAndReadsEveryFieldBack) {
  auto sim = StartSim();
  TForm1& form = Open(TToolEdition::Full);
  Click(form.butOpen);  // "com01", that is COM1
  ASSERT_EQ(form.lstexesta->text(), "Open com1 OK");

  // The first 10 typed digits are yymmddhhnn; the card keeps the validity to the minute, and the
  // seconds read back as 00.
  const std::string from = Typed(form.EDIT7).substr(0, 10);
  const std::string to = Typed(form.EDIT8).substr(0, 10);
  form.Edit6->setText("77");  // shown only: the flag written is always 0
  Click(form.butWr);
  EXPECT_EQ(form.lstexesta->text(), " Wr Card OK");
  // Fields in order: type, hotel code, area, floor, room, serial, flag, start, end, daily period
  // start and end, and the field from the last edit.
  std::string block =
      "01123456"
      "00010101"
      "00" +
      from + to +
      "00002359"
      "00";
  // Each successful write in the journal is followed by a beep.
  EXPECT_EQ(Journal(), "open\nwrite " + block + "\nbeep 10\n");
  EXPECT_EQ(ReadBytes(Path("card.hex")), block + "\n");

  // Every field distinct, typed as the operator types them.
  Retype(form.Edit0, "7");
  Retype(form.Edit1, "a1B2c3");
  Retype(form.Edit2, "12");
  Retype(form.Edit3, "34");
  Retype(form.Edit4, "255");
  Retype(form.Edit5, "5");
  // Twelve digits fill yymmddhhnnss; the block keeps only the first ten.
  Retype(form.EDIT7, "081231235945");
  Retype(form.EDIT8, "090102030415");
  Retype(form.Edit9, "0800");
  Retype(form.edit10, "2230");
  Retype(form.Edit11, "9");
  Click(form.butWr);
  // Decimal byte fields become two hex digits: 7 is 07, 12 is 0C, 34 is 22, 255 is FF and 5 is 05.
  // The hotel code's letters are upper-cased.
  block =
      "07A1B2C3"
      "0C22FF05"
      "00"
      "0812312359"
      "0901020304"
      "08002230"
      "09";
  EXPECT_EQ(ReadBytes(Path("card.hex")), block + "\n");

  // Every edit is emptied, so each value checked afterwards comes from the card read.
  for (QLineEdit* edit : form.findChildren<QLineEdit*>()) edit->clear();
  Click(form.butRD);
  EXPECT_EQ(form.lstexesta->text(), "Rd card ok");
  EXPECT_EQ(form.Edit0->text(), "7");
  EXPECT_EQ(form.Edit1->displayText(), "A1 B2 C3");
  EXPECT_EQ(form.Edit2->text(), "12");
  EXPECT_EQ(form.Edit3->text(), "34");
  EXPECT_EQ(form.Edit4->text(), "255");
  EXPECT_EQ(form.Edit5->text(), "5");
  // The flag reads back as 0, not the 77 typed before the first write.
  EXPECT_EQ(form.Edit6->text(), "0");
  EXPECT_EQ(form.EDIT7->displayText(), "08/12/31 23:59:00");
  EXPECT_EQ(form.EDIT8->displayText(), "09/01/02 03:04:00");
  EXPECT_EQ(form.Edit9->displayText(), "08:00");
  EXPECT_EQ(form.edit10->displayText(), "22:30");
  EXPECT_EQ(form.Edit11->text(), "9");

  Click(form.butBeep);
  // The read adds a read line and a beep, and the Beep button adds one more beep.
  EXPECT_EQ(Journal(), "open\nwrite " +
                           std::string("01123456"
                                       "00010101"
                                       "00") +
                           from + to +
                           "00002359"
                           "00\nbeep 10\nwrite " +
                           block +
                           "\nbeep 10\nread\nbeep 10\n"
                           "beep 10\n");
  // No step above raised a message.
  EXPECT_TRUE(messages_.empty());

  // EXIT closes the window and with it the port.
  const int handle = rwrf::PortHandle;
  Click(form.butClose);
  EXPECT_FALSE(form.isVisible());
  korvel::KeyCardBlock unused{};
  EXPECT_EQ(korvel::encoder::rdkey_t5557(handle, unused.data()), korvel::encoder::kResultNoEncoder);
}

// The typed digit is followed by a 1 to form the port name, so typing 2 opens com21, where the
// simulator links.
TEST_F(CardToolTest, PortDigitIsFollowedByOneAndStatusAlwaysNamesCom1) {
  auto sim = StartSim("COM21");
  TForm1& form = Open(TToolEdition::Full);
  // Clearing the selection means the combo's text is only the digit typed next.
  form.ComboBox1->setCurrentIndex(-1);
  QTest::keyClicks(form.ComboBox1, "2");
  Click(form.butOpen);  // "com21:9600,n,8,1"
  EXPECT_EQ(form.lstexesta->text(), "Open com1 OK");
  EXPECT_TRUE(CardButtonsEnabled(form));
  EXPECT_EQ(Journal(), "open\n");
}

// Each case raises exactly one message naming the bad text, leaves the status unchanged and sends
// no write to the encoder.
TEST_F(CardToolTest, ByteFieldThatIsNoNumberFrom0To255WritesNothing) {
  auto sim = StartSim();
  TForm1& form = Open(TToolEdition::Full);
  Click(form.butOpen);
  struct Case {
    QLineEdit* edit;
    const char* text;
  };
  const Case cases[] = {{form.Edit4, "300"}, {form.Edit0, "-1"}, {form.Edit11, "1a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    messages_.clear();
    const QString previous = c.edit->text();
    c.edit->setText(c.text);
    Click(form.butWr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find(c.text), std::string::npos) << messages_[0].text;
    // The message box caption is the application's name.
    EXPECT_EQ(messages_[0].caption, QCoreApplication::applicationName().toStdString());
    EXPECT_EQ(form.lstexesta->text(), "Open com1 OK");
    // The good text goes back so that the next case fails only on its own field.
    c.edit->setText(previous);
  }
  // Only the open reached the encoder.
  EXPECT_EQ(Journal(), "open\n");
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication is created before any test builds a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
