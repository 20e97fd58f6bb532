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

#include "EncoderSimProcess.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/forms/DoorlockTestFormUnit.h"
#include "host/InterfaceMode.h"
#include "host/MessageBox.h"
#include "host/MessageHandler.h"
#include "host/TcpServer.h"
#include "host/app/QtWindows.h"
#include "record_store/StoreTestSupport.h"

// Failure messages show a QString as its text.
void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

using korvel_test::ReadBytes;
using Strings = std::vector<std::string>;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

TDateTime At(int year, int month, int day, int hour, int minute) {
  return *korvel::EncodeDateTime({year, month, day, hour, minute, 0, 0});
}

// The dialog with the real RF driver on an encoder-sim at COM1, a fresh Client.mdb, and
// the program's globals pointed at the test's own objects.
class DoorlockTestFormTest : public ::testing::Test {
 protected:
  DoorlockTestFormTest() {
    ::setenv("KORVEL_SERIAL_DIR", dir_.Path().c_str(), 1);
    PlaceCard();
    sim_ = std::make_unique<korvel_test::EncoderSimProcess>(
        Strings{"--link", Path("COM1"), "--card", Path("card.hex"), "--journal", Path("journal")});
    CreateDoorlockDatabase(Path("Client.mdb"));
    store_.Open(Path("Client.mdb"));
    lock_options_.HotelFlag = "A1B2C3";
    DoorLockOptions = &lock_options_;
    DoorlockRecordManager = &store_;
    Doorlock = &device_;
    previous_sink_ = SetMessageSink([this](const TMessage& m) { messages_.push_back(m); });
    device_.OpenPort();
  }
  ~DoorlockTestFormTest() override {
    device_.ClosePort();
    SetMessageSink(previous_sink_);
    DoorLockOptions = saved_lock_options_;
    ::unsetenv("KORVEL_SERIAL_DIR");
  }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  // A blank card on the encoder, or none.
  void PlaceCard(bool present = true) {
    if (present)
      std::ofstream(Path("card.hex")) << std::string(48, '0') << "\n";
    else
      std::remove(Path("card.hex").c_str());
  }
  std::string Journal() const { return ReadBytes(Path("journal")); }
  // The journal's write lines, each the block written.
  Strings Writes() const {
    Strings blocks;
    std::istringstream lines(Journal());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("write ", 0) == 0) blocks.push_back(line.substr(6));
    return blocks;
  }
  Strings Db(const std::string& sql) const { return store_test::Rows(Path("Client.mdb"), sql); }
  Strings RoomRows() const { return Db("select RoomNo, LastCheckInTime from T_Room"); }
  Strings CardRecords() const {
    return Db(
        "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
        "CheckOutTime, IsCopy, GuestName, OpratingTime from T_IssueCardRecord");
  }

  // A dialog whose clock stands at `now`, shown.
  TDoorlockTestForm& Open(TDateTime now) {
    form_ = std::make_unique<TDoorlockTestForm>([now] { return now; });
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }
  static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  korvel_test::TempDir dir_;
  store_test::TestGlobals globals_{dir_};
  TDoorLockOptions* const saved_lock_options_ = DoorLockOptions;
  TDoorLockOptions lock_options_{dir_.Path() + "/Option.ini"};
  TDoorlockRecordManager store_;
  TMyDoorLock device_;
  std::unique_ptr<korvel_test::EncoderSimProcess> sim_;
  TMessageSink previous_sink_;
  std::vector<TMessage> messages_;
  std::unique_ptr<TDoorlockTestForm> form_;
};

TEST_F(DoorlockTestFormTest, ControlsHaveTheirNamesPlacesCaptionsAndTabOrder) {
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  EXPECT_EQ(form.windowTitle(), Q("测试"));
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
    auto* widget = form.findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), c.geometry);
    QString text;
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
  QWidget* widget = form.OpenPortBtn;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) chain.push_back(widget->objectName().toStdString());
    widget = widget->nextInFocusChain();
  } while (widget != form.OpenPortBtn);
  EXPECT_EQ(chain, tab_order);
}

TEST_F(DoorlockTestFormTest, StayRunsFromAnHourBeforeNowToTwoDaysAfter) {
  struct Case {
    TDateTime now;
    const char* check_in;
    const char* check_out;
  };
  const Case cases[] = {
      {At(2024, 5, 20, 10, 30), "2024-05-20 09:30:00", "2024-05-22 10:30:00"},
      {At(2024, 3, 1, 0, 20), "2024-02-29 23:20:00", "2024-03-03 00:20:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check_in);
    TDoorlockTestForm& form = Open(c.now);
    EXPECT_EQ(form.CheckInDateTimeTxt->text(), c.check_in);
    EXPECT_EQ(form.CheckOutDateTimeTxt->text(), c.check_out);
  }
}

TEST_F(DoorlockTestFormTest, WritesTheTypedTimesWithoutMargins) {
  globals_.options.DelayMinutes = 30;
  globals_.options.DelayMinutes2 = 30;
  globals_.options.SaveDoorlockRecord = true;
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  form.CheckInDateTimeTxt->setText("2008-03-15 14:30:00");
  form.CheckOutDateTimeTxt->setText("2008-03-17 12:00:00");
  Click(form.WriteCardBtn);

  EXPECT_EQ(Writes(), Strings{"01A1B2C3"
                              "0001010100"
                              "0803151430"
                              "0803171200"
                              "00002359"
                              "00"});
  EXPECT_EQ(CardRecords(), Strings{"|110803151430|000101|1|2008-03-15 14:30:00.000|"
                                   "2008-03-15 14:30:00.000|2008-03-17 12:00:00.000|0|Test|"
                                   "2024-05-20 10:30:00.000"});
  EXPECT_EQ(RoomRows(), Strings{});
  EXPECT_EQ(form.CardNoTxt->text(), "");  // the new card's number is not shown
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(globals_.LogMessages(), Strings{});
}

TEST_F(DoorlockTestFormTest, CardStartFollowsTheRoomStoreWhenNativeDbIsOn) {
  globals_.options.UseNativeDoorlockDb = true;
  globals_.options.DelayMinutes = 30;
  globals_.options.SaveDoorlockRecord = true;
  store_.AddRoom("000103", At(2024, 5, 1, 8, 0));
  const char kNow[] = "2024-05-20 10:30:00.000";
  const char kStart[] = "2024-05-20 10:00:00.000";  // now less DelayMinutes
  struct Case {
    const char* room;
    bool copy;
    bool card;
    const char* start_digits;
    const char* room_row;  // the room's T_Room row after the click; empty: none
    const char* card_no;
  };
  const Case cases[] = {
      // A copy for a room without a time: the room gets the copy's start before the
      // write, and keeps it although the write fails.
      {"01", true, false, "2405201000", "000101|2024-05-20 10:00:00.000", "-1"},
      {"03", true, true, "2405010800", "000103|2024-05-01 08:00:00.000", "132405010800"},
      {"04", false, true, "2405201000", "000104|2024-05-20 10:00:00.000", "142405201000"},
      {"05", false, false, "2405201000", "", "-1"},
  };
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    PlaceCard(c.card);
    form.RoomNoTxt->setText(c.room);
    form.IsCopyCheckBox->setChecked(c.copy);
    Click(form.WriteCardBtn);
    const std::string room_no = std::string("0001") + c.room;
    ASSERT_FALSE(Writes().empty());
    EXPECT_EQ(Writes().back().substr(18, 10), c.start_digits);
    EXPECT_EQ(Db("select RoomNo, LastCheckInTime from T_Room where RoomNo='" + room_no + "'"),
              *c.room_row ? Strings{c.room_row} : Strings{});
    const std::string start = c.copy && c.card ? "2024-05-01 08:00:00.000" : kStart;
    EXPECT_EQ(Db("select RegisterId, CardNo, GuestName, IsCopy, LastCheckInTime, OpratingTime "
                 "from T_IssueCardRecord where RoomNo='" +
                 room_no + "'"),
              Strings{"|" + std::string(c.card_no) + "|Test|" + (c.copy ? "1" : "0") + "|" + start +
                      "|" + kNow});
  }
  EXPECT_EQ(Writes().size(), std::size(cases));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DoorlockTestFormTest, ErrorInAClickIsShownAndStopsTheWrite) {
  globals_.options.UseNativeDoorlockDb = true;
  globals_.options.SaveDoorlockRecord = true;
  struct Case {
    const char* field;
    const char* text;
    bool copy;
  };
  // The copy box makes a room row the first step that could slip through.
  const Case cases[] = {
      {"CheckInDateTimeTxt", "abcdef", true},
      {"CheckOutDateTimeTxt", "2024-02-30 10:00:00", true},
      {"RoomFloorCodeTxt", "1F", false},  // refused by the driver, before the card
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    messages_.clear();
    TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
    form.findChild<QLineEdit*>(c.field)->setText(c.text);
    form.IsCopyCheckBox->setChecked(c.copy);
    Click(form.WriteCardBtn);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find(c.text), std::string::npos) << messages_[0].text;
    EXPECT_EQ(messages_[0].caption, InterfaceTitle(InterfaceMode));
    EXPECT_EQ(messages_[0].icon, TMessageIcon::Error);
  }
  EXPECT_EQ(Writes(), Strings{});
  EXPECT_EQ(RoomRows(), Strings{});
  EXPECT_EQ(CardRecords(), Strings{});
}

TEST_F(DoorlockTestFormTest, PortBeepReadAndEraseButtons) {
  std::ofstream(Path("card.hex")) << "01A1B2C3"
                                     "0001010100"
                                     "0803151430"
                                     "0803171200"
                                     "00002359"
                                     "00\n";
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  Click(form.ReadCardBtn);
  EXPECT_EQ(form.CardNoTxt->text(), "110803151430");
  Click(form.beepBtn);
  Click(form.EraseCardBtn);  // touches nothing
  PlaceCard(false);
  Click(form.ReadCardBtn);
  EXPECT_EQ(form.CardNoTxt->text(), "-1");
  Click(form.ClosePortBtn);
  Click(form.OpenPortBtn);
  EXPECT_EQ(Journal(), "open\nbeep 10\nread\nbeep 10\nbeep 10\nread\nopen\nbeep 10\n");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DoorlockTestFormTest, PmsRequestIsServedWhileAFailedOpenIsOnScreen) {
  TTCPServer server;
  server.Start(0, [](TConnection& connection) {
    TCPServerExecute(connection, [] { return std::make_unique<TDoorlockMessageHandler>(nullptr); });
  });
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  lock_options_.CommPort = "COM9";  // no such line
  std::optional<std::future_status> served;
  std::future<std::string> request;
  const TMessageSink fixture_sink = SetMessageSink([&](const TMessage& message) {
    messages_.push_back(message);
    // The operator has not dismissed the box yet.
    request = std::async(std::launch::async, [&server] {
      return korvel_test::Exchange(server.Port(), "<r type=\"ReadCard\"/>");
    });
    served = request.wait_for(std::chrono::seconds(30));
  });
  Click(form.OpenPortBtn);
  SetMessageSink(fixture_sink);
  ASSERT_TRUE(request.valid());
  const std::string reply = request.get();
  server.Stop();

  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "端口打开失败，请选择其它端口！");
  EXPECT_EQ(served, std::future_status::ready);
  EXPECT_NE(reply.find("<ResultMessage>读卡失败</ResultMessage>"), std::string::npos) << reply;
}

TEST_F(DoorlockTestFormTest, EnterInAnEditPressesNoButton) {
  TDoorlockTestForm& form = Open(At(2024, 5, 20, 10, 30));
  std::vector<std::unique_ptr<QSignalSpy>> clicks;
  for (QPushButton* button : form.findChildren<QPushButton*>())
    clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
  const std::string journal = Journal();
  for (QLineEdit* edit : {form.RoomBuildingCodeTxt, form.RoomFloorCodeTxt, form.RoomNoTxt,
                          form.CheckInDateTimeTxt, form.CheckOutDateTimeTxt, form.CardNoTxt}) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
  }
  for (const auto& spy : clicks) EXPECT_EQ(spy->count(), 0);
  EXPECT_EQ(Journal(), journal);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(DoorlockTestFormTest, TestCommandOfDoorlockModeRunsTheDialogModally) {
  const std::function<void()> test = QtTestDialog(TInterfaceMode::Doorlock);
  ASSERT_TRUE(test);
  QString title;
  QTimer poll;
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
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
