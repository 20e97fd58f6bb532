// The door-lock test dialog's behaviour with no window: the opening stay, the buttons on
// the real RF driver over encoder-sim, and the write's card, room rows and card records
// in a real Client.mdb.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>

#include "DoorlockTestFixture.h"
#include "PmsLoopback.h"
#include "common/ProgramWide.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "doorlock/DoorlockTestBehaviour.h"
#include "server/MessageHandler.h"
#include "server/TcpServer.h"

namespace {

using namespace doorlock_test;

using DoorlockTestBehaviourTest = DoorlockTestFixture;

// Stops the behaviour's clock at `now`, so the opening stay, the card start and each record's
// OpratingTime come out as fixed strings.
TDoorlockTestBehaviour::TClock Clock(TDateTime now) {
  return [now] { return now; };
}

// The dialog's texts as they open: room 00 01 01, the stay of the opening time.
TDoorlockTestWrite Typed(const TDoorlockTestBehaviour& behaviour) {
  // Takes the behaviour's own initial stay, so a test changes only the fields its case is about
  // and the rest match what the dialog shows on opening.
  return {"00", "01", "01", behaviour.InitialCheckIn(), behaviour.InitialCheckOut(), false};
}

// An IssueCard as the PMS sends it, for room 00 01 01.
const char kIssueCard[] =
    "<DoorRequest type=\"IssueCard\"><RequestID>1</RequestID><RegisterId>R1</RegisterId>"
    "<BuildingCode>00</BuildingCode><FloorCode>01</FloorCode><RoomCode>01</RoomCode>"
    "<GuestName>G</GuestName><CheckInDate>2008-03-15</CheckInDate>"
    "<CheckInTime>14:30:00</CheckInTime><CheckOutDate>2008-03-17</CheckOutDate>"
    "<CheckOutTime>12:00:00</CheckOutTime><IsCopy>0</IsCopy></DoorRequest>";

// The IssueCard this handler serves lands on the fixture's encoder, as the Writes() count after
// each exchange shows.
THandlerFactory DoorlockHandler() {
  return [] { return std::make_unique<TDoorlockMessageHandler>(nullptr); };
}

// The ResultMessage of a reply.
std::string ResultMessage(const std::string& reply) {
  const std::string open = "<ResultMessage>", close = "</ResultMessage>";
  // Takes the first opening tag and the first closing tag. For
  // "<x><ResultMessage>ok</ResultMessage>", begin is 3 and end is 20, so the text starts at 18 and
  // runs 20 - 3 - 15 = 2 characters.
  const size_t begin = reply.find(open), end = reply.find(close);
  // A reply that lacks either tag comes back whole behind a prefix, so a failed comparison prints
  // everything the server sent.
  if (begin == std::string::npos || end == std::string::npos) return "no reply: " + reply;
  return reply.substr(begin + open.size(), end - begin - open.size());
}

// The opening stay starts one hour before the clock and ends two days after it. The second case
// crosses midnight, the month end and the leap day 2024-02-29 on the way back.
TEST_F(DoorlockTestBehaviourTest, StayRunsFromAnHourBeforeNowToTwoDaysAfter) {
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
    // A new behaviour for each case, because the clock is fixed when the behaviour is built.
    const TDoorlockTestBehaviour behaviour(Clock(c.now));
    EXPECT_EQ(behaviour.InitialCheckIn(), c.check_in);
    EXPECT_EQ(behaviour.InitialCheckOut(), c.check_out);
  }
}

// Both delay options are 30 minutes, yet the block carries the times exactly as typed. 2008-03-15
// 14:30 becomes 0803151430: year, month, day, hour and minute, two digits each.
TEST_F(DoorlockTestBehaviourTest, WritesTheTypedTimesWithoutMargins) {
  globals_.options.DelayMinutes = 30;
  globals_.options.DelayMinutes2 = 30;
  globals_.options.SaveDoorlockRecord = true;
  const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
  TDoorlockTestWrite write = Typed(behaviour);
  write.CheckIn = "2008-03-15 14:30:00";
  write.CheckOut = "2008-03-17 12:00:00";
  EXPECT_TRUE(behaviour.WriteCard(write));

  // After its first 8 characters, which end in the fixture's HotelFlag A1B2C3, the block holds the
  // room part and then the two typed times, unchanged.
  EXPECT_EQ(Writes(), Strings{"01A1B2C3"
                              "0001010100"
                              "0803151430"
                              "0803171200"
                              "00002359"
                              "00"});
  // SaveDoorlockRecord adds one record. It has an empty RegisterId, a card number ending in the
  // start digits, the typed times, GuestName Test, and the clock's time as OpratingTime.
  EXPECT_EQ(CardRecords(), Strings{"|110803151430|000101|1|2008-03-15 14:30:00.000|"
                                   "2008-03-15 14:30:00.000|2008-03-17 12:00:00.000|0|Test|"
                                   "2024-05-20 10:30:00.000"});
  // With UseNativeDoorlockDb not set in this test, the write adds no T_Room row.
  EXPECT_EQ(RoomRows(), Strings{});
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(globals_.LogMessages(), Strings{});
}

// With the native store on, the card start is the clock less DelayMinutes, 10:30 - 30 = 10:00, and
// the typed check-in 09:30 is not used. Only a copy for a room whose T_Room row already holds a
// time takes that stored time instead.
TEST_F(DoorlockTestBehaviourTest, CardStartFollowsTheRoomStoreWhenNativeDbIsOn) {
  globals_.options.UseNativeDoorlockDb = true;
  globals_.options.DelayMinutes = 30;
  globals_.options.SaveDoorlockRecord = true;
  // Only room 000103 has a stored time, 2024-05-01 08:00, which is earlier than the computed
  // start.
  store_.AddRoom("000103", At(2024, 5, 1, 8, 0));
  const char kNow[] = "2024-05-20 10:30:00.000";
  const char kStart[] = "2024-05-20 10:00:00.000";  // now less DelayMinutes
  struct Case {
    const char* room;
    bool copy;
    bool card;
    const char* start_digits;
    const char* room_row;  // the room's T_Room row after the write; empty: none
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
  const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    // The card is placed or removed before each write, so the encoder decides each result. The
    // behaviour and the store carry over from case to case.
    PlaceCard(c.card);
    TDoorlockTestWrite write = Typed(behaviour);
    write.RoomCode = c.room;
    write.IsCopy = c.copy;
    EXPECT_EQ(behaviour.WriteCard(write), c.card);
    const std::string room_no = std::string("0001") + c.room;
    // A case without a card still leaves a write line, because the encoder journals the block it
    // was sent.
    ASSERT_FALSE(Writes().empty());
    // Offset 18 skips the first 8 characters and the 10 of the room part. The next 10 are the
    // start, e.g. 2405201000 for 2024-05-20 10:00.
    EXPECT_EQ(Writes().back().substr(18, 10), c.start_digits);
    EXPECT_EQ(Db("select RoomNo, LastCheckInTime from T_Room where RoomNo='" + room_no + "'"),
              *c.room_row ? Strings{c.room_row} : Strings{});
    // Only the copy that found a stored time records that time as LastCheckInTime. The copy for
    // room 01 records the 10:00 it has just given the room.
    const std::string start = c.copy && c.card ? "2024-05-01 08:00:00.000" : kStart;
    // Every case leaves exactly one record, and a failed write records CardNo -1.
    EXPECT_EQ(Db("select RegisterId, CardNo, GuestName, IsCopy, LastCheckInTime, OpratingTime "
                 "from T_IssueCardRecord where RoomNo='" +
                 room_no + "'"),
              Strings{"|" + std::string(c.card_no) + "|Test|" + (c.copy ? "1" : "0") + "|" + start +
                      "|" + kNow});
  }
  // One block per case: a missing card does not make the behaviour send the block again.
  EXPECT_EQ(Writes().size(), std::size(cases));
  EXPECT_TRUE(messages_.empty());
}

// Each unreadable text aborts WriteCard with an exception that names the text. No block, room row
// or card record is made and no box is shown, because showing the error is left to the caller.
TEST_F(DoorlockTestBehaviourTest, TextThatDoesNotReadStopsTheWriteWithItsError) {
  globals_.options.UseNativeDoorlockDb = true;
  globals_.options.SaveDoorlockRecord = true;
  struct Case {
    std::string TDoorlockTestWrite::*field;
    const char* text;
    bool copy;
  };
  // The copy flag makes a room row the first step that could slip through.
  const Case cases[] = {
      {&TDoorlockTestWrite::CheckIn, "abcdef", true},
      {&TDoorlockTestWrite::CheckOut, "2024-02-30 10:00:00", true},
      {&TDoorlockTestWrite::FloorCode, "1F", false},  // refused by the driver, before the card
  };
  const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDoorlockTestWrite write = Typed(behaviour);
    // The member pointer picks which typed text the case spoils.
    write.*c.field = c.text;
    write.IsCopy = c.copy;
    try {
      // If WriteCard returns at all, true or false, the case fails; only a thrown error passes.
      behaviour.WriteCard(write);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
    }
  }
  // These are checked once after all three cases, so none of the cases reached the encoder or the
  // store.
  EXPECT_EQ(Writes(), Strings{});
  EXPECT_EQ(RoomRows(), Strings{});
  EXPECT_EQ(CardRecords(), Strings{});
  EXPECT_TRUE(messages_.empty());
}

// Reading leaves the card unchanged. The number read, 110803151430, is the one the write of this
// same block puts in its card record.
TEST_F(DoorlockTestBehaviourTest, PortBeepReadAndErase) {
  std::ofstream(Path("card.hex")) << "01A1B2C3"
                                     "0001010100"
                                     "0803151430"
                                     "0803171200"
                                     "00002359"
                                     "00\n";
  const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
  EXPECT_EQ(behaviour.ReadCard(), "110803151430");
  behaviour.Beep();
  behaviour.EraseCard();  // touches nothing
  PlaceCard(false);
  EXPECT_EQ(behaviour.ReadCard(), "-1");
  behaviour.ClosePort();
  behaviour.OpenPort();
  // The fixture's open and beep come first. The good read is followed by a beep and the failed
  // read is not. Beep adds one line, erase and close add none, and the reopen journals open and
  // beep again.
  EXPECT_EQ(Journal(), "open\nbeep 10\nread\nbeep 10\nbeep 10\nread\nopen\nbeep 10\n");
  EXPECT_TRUE(messages_.empty());
}

// Opening the port the fixture already holds shows the failure box, yet a later PMS IssueCard
// still issues a card.
TEST_F(DoorlockTestBehaviourTest, OpenPressedWhileOpenLeavesTheNextIssueCardWorking) {
  korvel_test::LoopbackListener pms(DoorlockHandler());
  const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
  behaviour.OpenPort();  // the port is open already, and a port is open once at a time
  ASSERT_EQ(messages_.size(), 1u);
  const std::string& text = messages_[0].text;
  // The box starts with the fixed text ("port open failed, please choose another port") and then
  // the port name.
  EXPECT_EQ(text.rfind("端口打开失败，请选择其它端口！\nCOM1: ", 0), 0u) << text;
  // min keeps the start of substr inside a text shorter than 14 characters, so such a text fails
  // the check instead of throwing.
  EXPECT_EQ(text.substr(text.size() - std::min<size_t>(text.size(), 14)), ": already open") << text;
  EXPECT_LE(PortHandle, 0);  // the failed open is what PortHandle holds

  // 发卡成功 is the success text, and exactly one block reached the encoder.
  EXPECT_EQ(ResultMessage(pms.Exchange(kIssueCard)), "发卡成功");
  EXPECT_EQ(Writes().size(), 1u);
}

// After ClosePort, PMS requests and buttons have no effect until OpenPort, and a failing request
// does not reopen the port by itself.
TEST_F(DoorlockTestBehaviourTest, ClosedPortStaysClosedUntilOpenedAgain) {
  korvel_test::LoopbackListener pms(DoorlockHandler());
  const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
  behaviour.ClosePort();
  // Two rounds show that the first failure leaves the port closed for the second.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(ResultMessage(pms.Exchange(kIssueCard)), "发卡失败");
    EXPECT_EQ(behaviour.ReadCard(), "-1");
    behaviour.Beep();
  }
  EXPECT_EQ(Journal(), "open\nbeep 10\n");  // only the fixture's open reached the encoder

  // Reopening brings issuing back without showing any box.
  behaviour.OpenPort();
  EXPECT_EQ(ResultMessage(pms.Exchange(kIssueCard)), "发卡成功");
  EXPECT_EQ(Writes().size(), 1u);
  EXPECT_TRUE(messages_.empty());
}

// With the device global set to nullptr, every button returns without touching the encoder.
// ReadCard then gives "0", not the "-1" of a read that found no card.
TEST_F(DoorlockTestBehaviourTest, ButtonsDoNothingWithoutADevice) {
  const std::string journal = Journal();
  {
    // For this block the Doorlock global is nullptr instead of the fixture's device_.
    TProgramWide no_device(Doorlock, nullptr);
    const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
    behaviour.OpenPort();
    behaviour.Beep();
    behaviour.EraseCard();
    EXPECT_EQ(behaviour.ReadCard(), "0");
    EXPECT_FALSE(behaviour.WriteCard(Typed(behaviour)));
  }
  // The journal is compared with its state before the block, so the fixture's own open does not
  // count.
  EXPECT_EQ(Journal(), journal);
}

// While the box for a failed open is on screen, the PMS side keeps answering. The sink plays the
// box and, before it returns, waits up to 30 seconds for a ReadCard sent through a real TCP
// server.
TEST_F(DoorlockTestBehaviourTest, PmsRequestIsServedWhileAFailedOpenIsOnScreen) {
  TTCPServer server;
  server.Start(0, [](TConnection& connection) {
    TCPServerExecute(connection, [] { return std::make_unique<TDoorlockMessageHandler>(nullptr); });
  });
  const TDoorlockTestBehaviour behaviour(Clock(At(2024, 5, 20, 10, 30)));
  // This is set after the behaviour is built, and the box still names COM9, so the port name is
  // read when the button is pressed.
  lock_options_.CommPort = "COM9";  // no such line
  std::optional<std::future_status> served;
  std::future<std::string> request;
  // The fixture's sink is returned here and put back as soon as the open is done, so this sink
  // serves only this one open.
  const TMessageSink fixture_sink = SetMessageSink([&](const TMessage& message) {
    messages_.push_back(message);
    // The operator has not dismissed the box yet.
    request = std::async(std::launch::async, [&server] {
      return korvel_test::Exchange(server.Port(), "<r type=\"ReadCard\"/>");
    });
    // The wait blocks inside the box, as a modal box would. If serving the request had to wait for
    // OpenPort to return, the wait would time out after 30 s and served would not be ready.
    served = request.wait_for(std::chrono::seconds(30));
  });
  behaviour.OpenPort();
  SetMessageSink(fixture_sink);
  // The future is valid only if the sink ran, that is, only if a box was shown.
  ASSERT_TRUE(request.valid());
  const std::string reply = request.get();
  server.Stop();

  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text.rfind("端口打开失败，请选择其它端口！\nCOM9: ", 0), 0u)
      << messages_[0].text;
  EXPECT_EQ(served, std::future_status::ready);
  // 读卡失败 is the read-failure text: the port never opened, yet the request got a complete reply.
  EXPECT_NE(reply.find("<ResultMessage>读卡失败</ResultMessage>"), std::string::npos) << reply;
}

}  // namespace
