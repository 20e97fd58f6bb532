// The card test tool's behaviour with no window, against a real encoder-sim through the
// real encoder libraries: the port it opens, the status line, the buttons' state, and
// what a write and a read make of the fields.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EncoderSimProcess.h"
#include "PmsLoopback.h"
#include "cardtool/CardToolBehaviour.h"
#include "cardtool/MaskedText.h"
#include "cardtool/ToolMessageBox.h"

namespace {

using korvel_test::ReadBytes;

// The fixture points KORVEL_SERIAL_DIR at the temporary directory, where StartSim puts the
// simulator's link under the port's name, and gives the simulator a card image and a journal
// there.
class CardToolBehaviourTest : public ::testing::Test {
 protected:
  CardToolBehaviourTest() {
    ::setenv("KORVEL_SERIAL_DIR", dir_.Path().c_str(), 1);
    // The card image: 48 hex zeros, 24 zero bytes.
    std::ofstream(Path("card.hex")) << std::string(48, '0') << "\n";
  }
  ~CardToolBehaviourTest() override {
    // tool_ is closed before the environment variable is removed.
    tool_.Close();
    ::unsetenv("KORVEL_SERIAL_DIR");
  }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  std::string Journal() const { return ReadBytes(Path("journal")); }
  // `extra` arguments, such as --read-error, follow the link, card and journal paths.
  std::unique_ptr<korvel_test::EncoderSimProcess> StartSim(const std::string& port = "COM1",
                                                           std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--link",         Path(port),  "--card",
                                       Path("card.hex"), "--journal", Path("journal")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return std::make_unique<korvel_test::EncoderSimProcess>(arguments);
  }

  // A set of fields that passes validation, so a case can spoil one field at a time.
  static TCardFields Defaults() {
    return {"01", "123456",       "00",           "01",   "01",   "01",
            "00", "240520093000", "240522103000", "0000", "2359", "00"};
  }

  korvel_test::TempDir dir_;
  TCardTool tool_{TToolEdition::Full};
};

TEST(CardToolValidity, RunsFromAnHourBeforeNowToTwoDaysAfter) {
  const TDateTime now = *korvel::EncodeDateTime({2024, 3, 1, 0, 20, 5, 0});
  const TCardTool::TValidity validity = TCardTool::InitialValidity(now);
  // 00:20:05 on 2024-03-01 less an hour crosses into 29 February of the leap year; two days on
  // gives 3 March, both as yyMMddhhmmss.
  EXPECT_EQ(validity.From, "240229232005");
  EXPECT_EQ(validity.To, "240303002005");
}

TEST_F(CardToolBehaviourTest, PortDigitIsFollowedByOneAndStatusAlwaysNamesCom1) {
  struct Case {
    const char* port;  // the pseudo-terminal the settings text names
    const char* digit;
  };
  // Digit "2" opens COM21, and "0" and the empty digit open COM1; the status names com1 every
  // time.
  for (const Case& c : {Case{"COM1", "0"}, Case{"COM21", "2"}, Case{"COM1", ""}}) {
    SCOPED_TRACE(c.digit);
    // Each case starts a fresh journal, since the whole journal is compared.
    std::remove(Path("journal").c_str());
    auto sim = StartSim(c.port);
    TCardTool tool(TToolEdition::Full);
    EXPECT_FALSE(tool.CardButtonsEnabled());
    tool.Open(c.digit);
    EXPECT_EQ(tool.Status(), "Open com1 OK");
    EXPECT_TRUE(tool.CardButtonsEnabled());
    EXPECT_EQ(Journal(), "open\n");
    tool.Close();
  }
}

TEST_F(CardToolBehaviourTest, PlainEditionOpensCom1WhateverTheDigit) {
  auto sim = StartSim("COM1");
  TCardTool plain(TToolEdition::Plain);
  // Digit 7 would name COM71 in the full edition; the plain edition opens COM1 regardless.
  plain.Open("7");
  EXPECT_EQ(plain.Status(), "Open com1 OK");
  plain.Close();
}

TEST_F(CardToolBehaviourTest, FailedOpenChangesNoButtonState) {
  auto sim = StartSim("COM1");
  tool_.Open("5");  // COM51: no such port
  EXPECT_EQ(tool_.Status(), "Open COMx error");
  EXPECT_FALSE(tool_.CardButtonsEnabled());

  tool_.Open("0");
  EXPECT_EQ(tool_.Status(), "Open com1 OK");
  // A failed open after a successful one leaves the buttons enabled although the port handle is no
  // longer positive.
  tool_.Open("5");
  EXPECT_EQ(tool_.Status(), "Open COMx error");
  EXPECT_LE(rwrf::PortHandle, 0);
  EXPECT_TRUE(tool_.CardButtonsEnabled());
}

TEST_F(CardToolBehaviourTest, WriteFillsTheBlockAndReadShowsEveryField) {
  auto sim = StartSim();
  tool_.Open("0");
  // " 7 " is trimmed and padded to 07, "a1B2c3" is upper-cased, the bytes 12, 34, 255 and 5 are
  // written as 0C 22 FF 05, and the flag 77 is written as 00.
  TCardFields typed{" 7 ", "a1B2c3",       "12",           "34",   "255",  "5",
                    "77",  "081231235945", "090102030415", "0800", "2230", "9"};
  tool_.Write(typed);
  EXPECT_EQ(tool_.Status(), " Wr Card OK");
  const std::optional<TCardFields> card = tool_.Read();
  EXPECT_EQ(tool_.Status(), "Rd card ok");
  ASSERT_TRUE(card);
  // The flag shows "0"; a card holds each validity to the minute.
  const TCardFields expected{"7", "A1B2C3",       "12",           "34",   "255",  "5",
                             "0", "081231235900", "090102030400", "0800", "2230", "9"};
  EXPECT_EQ(*card, expected);
  // The validities lose their seconds (081231235945 becomes 0812312359), and each successful write
  // or read beeps once.
  EXPECT_EQ(Journal(),
            "open\nwrite 07A1B2C3"
            "0C22FF05"
            "00"
            "0812312359"
            "0901020304"
            "08002230"
            "09\nbeep 10\nread\nbeep 10\n");
}

TEST_F(CardToolBehaviourTest, FailedWriteOrReadShowsOnTheStatusLineAndBeepsTwice) {
  struct Case {
    const char* code;
    const char* status;
  };
  // The simulator's error code shows on the status line as two hex digits: 1 as 01, 255 as FF.
  for (const Case& c : {Case{"1", " rd card error 01"}, Case{"255", " rd card error FF"}}) {
    SCOPED_TRACE(c.code);
    std::remove(Path("journal").c_str());
    auto sim = StartSim("COM1", {"--read-error", c.code});
    TCardTool tool(TToolEdition::Full);
    tool.Open("0");
    EXPECT_FALSE(tool.Read());
    EXPECT_EQ(tool.Status(), c.status);
    EXPECT_EQ(Journal(), "open\nread\nbeep 10\nbeep 10\n");
    tool.Close();
  }

  std::remove(Path("journal").c_str());
  // With no card image the write must fail, and it too beeps twice.
  std::remove(Path("card.hex").c_str());
  auto sim = StartSim();
  tool_.Open("0");
  tool_.Write(Defaults());
  EXPECT_EQ(tool_.Status(), " Wr Card error ");
  EXPECT_NE(Journal().find("beep 10\nbeep 10\n"), std::string::npos) << Journal();
}

TEST_F(CardToolBehaviourTest, ByteFieldThatIsNoNumberFrom0To255WritesNothing) {
  auto sim = StartSim();
  tool_.Open("0");
  struct Case {
    std::string TCardFields::*field;
    const char* text;
  };
  // 300 is above 255, -1 below 0, and 1a no number; each error names the text, the status stays as
  // it was, and nothing reaches the simulator, leaving only "open" in the journal.
  const Case cases[] = {
      {&TCardFields::Room, "300"}, {&TCardFields::CardType, "-1"}, {&TCardFields::Extension, "1a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCardFields fields = Defaults();
    fields.*c.field = c.text;
    try {
      tool_.Write(fields);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
    }
    EXPECT_EQ(tool_.Status(), "Open com1 OK");
  }
  EXPECT_EQ(Journal(), "open\n");
}

TEST(TypedCharacters, LeaveOutSeparatorsAndEmptyPositions) {
  struct Case {
    const char* mask;
    const char* shown;
    const char* typed;
  };
  const Case cases[] = {
      {"!AA AA AA;0;_", "ab 12 __", "ab12"},
      {"!99/99/99 99:99:99;0;_", "24/03/__ __:__:__", "2403"},
      {"!99/99/99 99:99:99;0;_", "24/03/15 14:30:59", "240315143059"},
      {"!99:99;0;_", "0_:__", "0"},
      {"!99:99;0;*", "1_:2*", "1_2"},
      {"\\A99", "A12", "12"},
      {"", " 12 ", " 12 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(TypedCharacters(c.mask, c.shown), c.typed);
  }
}

TEST(ToolError, ShowsTheMessageWithAFullStopUnderTheGivenCaption) {
  std::vector<TToolMessage> shown;
  const TToolMessageSink previous =
      SetToolMessageSink([&](const TToolMessage& message) { shown.push_back(message); });
  // A full stop is added only when the text does not already end in "." or "。"; an empty text
  // stays empty.
  for (const char* text : {"'1a' is not a valid integer value", "Done.", "失败。", ""})
    ShowToolError(std::runtime_error(text), "cardbench");
  SetToolMessageSink(previous);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "'1a' is not a valid integer value.");
  EXPECT_EQ(shown[1].text, "Done.");
  EXPECT_EQ(shown[2].text, "失败。");
  EXPECT_EQ(shown[3].text, "");
  for (const TToolMessage& message : shown) EXPECT_EQ(message.caption, "cardbench");
}

}  // namespace
