// The RF driver end to end: TMyDoorLock over the real encoder libraries and a real
// pseudo-terminal to encoder-sim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "EncoderSimProcess.h"
#include "PmsLoopback.h"
#include "common/ProgramWide.h"
#include "common/Text.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/MyDoorLockUnit.h"
#include "encoder/EncoderCalls.h"
#include "encoder/EncoderProtocol.h"
#include "host/MessageBox.h"

namespace {

using korvel_test::ReadBytes;

TDateTime At(int year, int month, int day, int hour, int minute) {
  return *korvel::EncodeDateTime({year, month, day, hour, minute});
}

// Each test gets its own temporary directory, and KORVEL_SERIAL_DIR points port names there, so
// COM1 resolves to the link the simulator makes. Every message the driver shows is captured rather
// than displayed. PortHandle starts at -1, so the destructor closes only a port a test actually
// opened.
class MyDoorLockTest : public ::testing::Test {
 protected:
  MyDoorLockTest() {
    ::setenv("KORVEL_SERIAL_DIR", dir_.Path().c_str(), 1);
    previous_sink_ = SetMessageSink([this](const TMessage& m) { messages_.push_back(m); });
    PortHandle = -1;
  }
  ~MyDoorLockTest() override {
    if (PortHandle > 0) korvel::encoder::closecomm(PortHandle);
    SetMessageSink(previous_sink_);
    ::unsetenv("KORVEL_SERIAL_DIR");
  }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  // The card is held as one line of hex in card.hex, so Card() includes the trailing newline.
  void PlaceCard(const std::string& hex) { std::ofstream(Path("card.hex")) << hex << "\n"; }
  std::string Card() const { return ReadBytes(Path("card.hex")); }
  std::string Journal() const { return ReadBytes(Path("journal")); }

  // The simulator sits on COM1 in the test directory, which is the port the driver opens when no
  // other is set.
  korvel_test::EncoderSimProcess StartSim() {
    return korvel_test::EncoderSimProcess(
        {"--link", Path("COM1"), "--card", Path("card.hex"), "--journal", Path("journal")});
  }

  // WriteCard as a request makes it: one value for the start, one for the end.
  bool Write(const std::string& building, const std::string& floor, const std::string& room,
             int64_t& card_no) {
    // Both halves of the start come from one value, as do both halves of the end, giving the
    // validity 08 03 15 14 30 to 08 03 17 12 00.
    const TDateTime start = At(2008, 3, 15, 14, 30), end = At(2008, 3, 17, 12, 0);
    return lock_.WriteCard("R1", building, floor, room, "Guest", start, start, end, end, false,
                           card_no);
  }

  // dir_ is declared first because options_ builds its file path from it; options_set_ makes
  // options_ the program-wide DoorLockOptions for the life of the test.
  korvel_test::TempDir dir_;
  korvel_test::ScopedLog log_;
  TDoorLockOptions options_{dir_.Path() + "/Option.ini"};
  TProgramWide<TDoorLockOptions*> options_set_{DoorLockOptions, &options_};
  TMessageSink previous_sink_;
  std::vector<TMessage> messages_;
  TMyDoorLock lock_;
};

TEST_F(MyDoorLockTest, WritesTheGuestCardAndReadsItsNumberBack) {
  options_.HotelFlag = " 12ab34\t";
  PlaceCard(std::string(48, '0'));
  auto sim = StartSim();
  ASSERT_TRUE(lock_.OpenPort());
  EXPECT_GT(PortHandle, 0);

  int64_t card_no = 0;
  // The date comes from StartDate alone and the time of day from StartTime alone.
  ASSERT_TRUE(lock_.WriteCard("R1", "00", "01", "01", "Guest", At(2008, 3, 15, 9, 0),
                              At(2001, 1, 1, 14, 30), At(2008, 3, 17, 23, 0), At(1999, 6, 6, 12, 0),
                              true, card_no));
  // The card number is the decimal values of building, floor and room written one after another,
  // followed by the ten start digits. Here 0, 1, 1 and 0803151430 give 0110803151430, which is
  // 110803151430.
  EXPECT_EQ(card_no, 110803151430);
  const std::string block =
      "0112AB34"
      "0001010100"
      "0803151430"
      "0803171200"
      "00002359"
      "00";
  EXPECT_EQ(Card(), block + "\n");

  int64_t read_no = 0;
  ASSERT_TRUE(lock_.ReadCard(read_no));
  EXPECT_EQ(read_no, 110803151430);
  // The open beeps once, and each successful write and each successful read beeps once more.
  EXPECT_EQ(Journal(), "open\nbeep 10\nwrite " + block + "\nbeep 10\nread\nbeep 10\n");
  EXPECT_TRUE(messages_.empty());

  lock_.Beep();
  EXPECT_TRUE(lock_.ClosePort());
  // A second close returns false.
  EXPECT_FALSE(lock_.ClosePort());
  EXPECT_GT(PortHandle, 0);  // closing keeps the handle
}

TEST_F(MyDoorLockTest, CardNumberAndHotelCodeFollowTheFields) {
  struct Case {
    const char* hotel_flag;
    const char *building, *floor, *room;
    const char* head;  // the block up to the validity
    int64_t card_no;
  };
  // The validity is the same on every row: 08 03 15 14 30 to 08 03 17 12 00.
  const std::string validity =
      "0803151430"
      "0803171200"
      "00002359"
      "00";
  // Building, floor and room of 255 each give 255255255 followed by 0803151430, which still fits
  // an int64. The hotel flag 12Z456 stops at its second pair.
  const Case cases[] = {
      {"", "00", "01", "01",
       "01"
       "000000"
       "0001010100",
       110803151430},
      {"ABCDEF", "12", "3", "45",
       "01"
       "ABCDEF"
       "0C032D0100",
       123450803151430},
      {"12Z456", "255", "255", "255",
       "01"
       "120000"
       "FFFFFF0100",
       2552552550803151430},
  };
  PlaceCard(std::string(48, '0'));
  auto sim = StartSim();
  ASSERT_TRUE(lock_.OpenPort());
  for (const Case& c : cases) {
    options_.HotelFlag = c.hotel_flag;  // read at every write
    int64_t card_no = 0, read_no = 0;
    ASSERT_TRUE(Write(c.building, c.floor, c.room, card_no)) << c.head;
    EXPECT_EQ(Card(), c.head + validity + "\n");
    EXPECT_EQ(card_no, c.card_no);
    ASSERT_TRUE(lock_.ReadCard(read_no));
    EXPECT_EQ(read_no, c.card_no);
  }
}

TEST_F(MyDoorLockTest, CodeThatIsNoCardByteStopsTheWriteBeforeTheEncoder) {
  PlaceCard(std::string(48, '0'));
  auto sim = StartSim();
  ASSERT_TRUE(lock_.OpenPort());
  // A refused code throws before any byte reaches the encoder: the journal stops at the open, the
  // card stays all zeros and card_no keeps 77.
  for (const char* room : {"300", "1a", ""}) {
    int64_t card_no = 77;
    EXPECT_THROW(Write("00", "01", room, card_no), std::invalid_argument) << room;
    EXPECT_EQ(card_no, 77);
  }
  int64_t card_no = 77;
  EXPECT_THROW(Write("256", "01", "01", card_no), std::invalid_argument);
  EXPECT_THROW(Write("00", "-1", "01", card_no), std::invalid_argument);
  EXPECT_EQ(card_no, 77);
  EXPECT_EQ(Journal(), "open\nbeep 10\n");
  EXPECT_EQ(Card(), std::string(48, '0') + "\n");
}

// With no card on the simulator, write and read both fail and set the number to -1, and neither
// beeps after its attempt; EraseCard still returns true.
TEST_F(MyDoorLockTest, NoCardFailsWithoutBeep) {
  auto sim = StartSim();
  ASSERT_TRUE(lock_.OpenPort());
  int64_t card_no = 0;
  EXPECT_FALSE(Write("00", "01", "01", card_no));
  EXPECT_EQ(card_no, -1);
  card_no = 0;
  EXPECT_FALSE(lock_.ReadCard(card_no));
  EXPECT_EQ(card_no, -1);
  EXPECT_EQ(Journal(),
            "open\nbeep 10\nwrite 01000000"
            "0001010100"
            "0803151430"
            "0803171200"
            "00002359"
            "00"
            "\nread\n");
  EXPECT_TRUE(lock_.EraseCard());
}

// The first byte of the start validity, 0A, is not two decimal digits, so the read succeeds but
// gives no card number.
TEST_F(MyDoorLockTest, CardWhoseStartIsNotPackedDecimalReadsWithoutNumber) {
  PlaceCard(
      "01000000"
      "0001010100"
      "0A03151430"
      "0803171200"
      "00002359"
      "00");
  auto sim = StartSim();
  ASSERT_TRUE(lock_.OpenPort());
  int64_t card_no = 0;
  EXPECT_TRUE(lock_.ReadCard(card_no));
  EXPECT_EQ(card_no, -1);
}

// What the operator and the log learn of a port that does not open: the port, its device
// and why, in the system's words or the libraries' when the device itself opens.
TEST_F(MyDoorLockTest, AFailedOpenNamesTheDeviceAndTheReason) {
  // A terminal nobody answers on: the device opens, the encoder stays silent.
  const int silent_line = ::posix_openpt(O_RDWR | O_NOCTTY);
  // A pseudo-terminal with nobody on its other end is linked into the test directory, so the
  // driver can be given a path to it.
  ASSERT_GE(silent_line, 0);
  ASSERT_EQ(::grantpt(silent_line), 0);
  ASSERT_EQ(::unlockpt(silent_line), 0);
  const std::string silent = Path("silent");
  ASSERT_EQ(::symlink(::ptsname(silent_line), silent.c_str()), 0);
  std::ofstream(Path("plain-file")) << "no line\n";
  // A bare port name is looked up in the serial directory under its upper-case form, so com7 fails
  // on the COM7 path. A full path is used as given, and LPT1 is refused by its name alone. The
  // silent line opens but fails with the library's kResultNoEncoder code.
  const struct {
    std::string port;
    std::string failure;
  } cases[] = {
      {"COM7", "COM7: " + Path("COM7") + ": No such file or directory"},
      {"com7", "com7: " + Path("COM7") + ": No such file or directory"},
      {Path("plain-file"), Path("plain-file") + ": not a serial line"},
      {silent, silent + ": 线路断开或无发卡器应答 (" +
                   std::to_string(korvel::encoder::kResultNoEncoder) + ")"},
      {"LPT1", "LPT1: 端口名称无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    options_.CommPort = c.port;
    messages_.clear();
    // The log must hold what it held before plus exactly one line ending in \r\n. It is held in
    // GBK, so both sides are converted before they are compared.
    const std::string logged = log_.Entries();
    EXPECT_FALSE(lock_.OpenPort());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "端口打开失败，请选择其它端口！\n" + c.failure);
    EXPECT_EQ(korvel::GbkToUtf8(log_.Entries()),
              korvel::GbkToUtf8(logged) + "端口打开失败: " + c.failure + "\r\n");
  }
  ::close(silent_line);
}

TEST_F(MyDoorLockTest, WithoutEncoderOpenPortTellsTheOperatorAndTheLog) {
  ASSERT_FALSE(lock_.OpenPort());
  // The failed open leaves the library's kResultNoEncoder code in PortHandle.
  EXPECT_EQ(PortHandle, korvel::encoder::kResultNoEncoder);
  ASSERT_EQ(messages_.size(), 1u);
  const std::string failure = "COM1: " + Path("COM1") + ": No such file or directory";
  EXPECT_EQ(messages_[0].text, "端口打开失败，请选择其它端口！\n" + failure);
  EXPECT_EQ(messages_[0].caption, "提示");
  EXPECT_EQ(messages_[0].icon, TMessageIcon::Error);
  EXPECT_EQ(korvel::GbkToUtf8(log_.Entries()), "端口打开失败: " + failure + "\r\n");

  // Later calls fail without another message: write and read report failure, close returns false,
  // and erase still returns true.
  int64_t card_no = 0;
  EXPECT_FALSE(Write("00", "01", "01", card_no));
  EXPECT_EQ(card_no, -1);
  EXPECT_FALSE(lock_.ReadCard(card_no));
  EXPECT_FALSE(lock_.ClosePort());
  EXPECT_TRUE(lock_.EraseCard());
  EXPECT_EQ(messages_.size(), 1u);  // only the open tells anyone
}

TEST_F(MyDoorLockTest, ShowSettingsRunsTheInstalledDialog) {
  int shown = 0;
  lock_.ShowSettings();  // none installed: nothing happens
  SetSettingsDialog([&shown] { ++shown; });
  lock_.ShowSettings();
  // Installing nullptr removes the dialog again.
  SetSettingsDialog(nullptr);
  EXPECT_EQ(shown, 1);
}

}  // namespace
