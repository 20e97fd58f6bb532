/*
 * Tests the key card block helpers: one-byte decimal fields, multi-byte hexadecimal runs, the
 * packed-decimal validity digits, and whole blocks built for a guest or from typed texts. Tests
 * start from a block of known bytes, so a write that strays outside its field shows as a changed
 * byte. Refusals are checked for the exception type and for leaving the block as it was.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "encoder/KeyCardBlock.h"

namespace {

using namespace korvel;

// Every byte holds the same value, so any byte a write leaves alone still reads that value
// afterward.
KeyCardBlock Filled(unsigned char byte) {
  KeyCardBlock block;
  block.fill(byte);
  return block;
}

TEST(KeyCardBlockTest, DecimalFieldTakesZeroTo255) {
  // Leading zeros, a plus sign and minus zero are taken; the text read back is plain decimal, so
  // "00" shows as "0" and "+7" as "7".
  const std::pair<const char*, int> cases[] = {{"0", 0},     {"00", 0}, {"01", 1}, {"45", 45},
                                               {"255", 255}, {"+7", 7}, {"-0", 0}};
  for (const auto& [text, value] : cases) {
    KeyCardBlock block = Filled(0xEE);
    SetDecimalByte(block, card::kRoom, text);
    EXPECT_EQ(block[card::kRoom], value) << text;
    EXPECT_EQ(DecimalByteText(block, card::kRoom), std::to_string(value)) << text;
    EXPECT_EQ(block[card::kFloor], 0xEE) << text;
  }
}

TEST(KeyCardBlockTest, DecimalFieldRefusesWhatIsNoByteAndLeavesTheBlock) {
  // Refused texts include values out of range, too many digits to hold, empty text, a bare sign,
  // letters, blanks at either end and a 0x prefix; each leaves every byte at 0xEE.
  for (const char* text :
       {"300", "256", "-1", "99999999999999999999", "", "+", "abc", "1a", " 1", "1 ", "0x10"}) {
    KeyCardBlock block = Filled(0xEE);
    EXPECT_THROW(SetDecimalByte(block, card::kRoom, text), std::invalid_argument) << text;
    EXPECT_EQ(block, Filled(0xEE)) << text;
  }
  KeyCardBlock block{};
  try {
    SetDecimalByte(block, card::kRoom, "300");
    FAIL() << "300 was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("'300'"), std::string::npos) << e.what();
  }
}

TEST(KeyCardBlockTest, HexFieldStopsAtTheFirstPairThatIsNotHex) {
  // Pairs are read from the start of the text. A lone trailing digit is dropped (12345 writes 12
  // 34), pairs past the three-byte field are ignored, and lower case reads back upper. A bad pair
  // ends the write there, so 1G3456 writes nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"", "EEEEEE"},       {"12", "12EEEE"},     {"12345", "1234EE"},  {"abcdef", "ABCDEF"},
      {"12G456", "12EEEE"}, {"1G3456", "EEEEEE"}, {"12 456", "12EEEE"}, {"1234567890", "123456"},
  };
  for (const auto& [text, expected] : cases) {
    KeyCardBlock block = Filled(0xEE);
    SetHexBytes(block, card::kHotelCode, text);
    EXPECT_EQ(HexBytesText(block, card::kHotelCode), expected) << text;
    EXPECT_EQ(block[card::kCardType], 0xEE) << text;
    EXPECT_EQ(block[card::kArea], 0xEE) << text;
  }
}

TEST(KeyCardBlockTest, ValidityIsPackedDecimalOfDateAndTimeOfDay) {
  // Only the year, month and day of the first value and the hour and minute of the second are
  // used: 2008-12-31 07:05 with 23:59 gives 0812312359.
  const TDateTime date = *EncodeDateTime({2008, 12, 31, 7, 5});
  const TDateTime time = *EncodeDateTime({2001, 1, 1, 23, 59});
  EXPECT_EQ(ValidityDigits(date, time), "0812312359");
  KeyCardBlock block{};
  SetHexBytes(block, card::kValidFrom, ValidityDigits(date, time));
  // Each pair of decimal digits becomes one byte whose hex reads as those digits, so 23 lands as
  // 0x23.
  EXPECT_EQ(block[9], 0x08);
  EXPECT_EQ(block[10], 0x12);
  EXPECT_EQ(block[11], 0x31);
  EXPECT_EQ(block[12], 0x23);
  EXPECT_EQ(block[13], 0x59);
}

TEST(KeyCardBlockTest, ReadersShowUpperCaseHexIncludingDigitsAboveNine) {
  KeyCardBlock block{};
  block[9] = 0x0A;
  block[10] = 0xBC;
  block[11] = 0xf0;
  EXPECT_EQ(HexBytesText(block, card::kValidFrom), "0ABCF00000");
  // Any run can be shown, as the card tool shows six bytes from the start of validity.
  EXPECT_EQ(HexBytesText(block, {9, 6}), "0ABCF0000000");
  // A run from offset 20 that is five bytes wide reaches past the block's end.
  EXPECT_THROW(HexBytesText(block, {20, 5}), std::out_of_range);
}

TEST(KeyCardBlockTest, GuestCardHoldsTheServersValues) {
  const GuestCardValues guest{.BuildingCode = "12",
                              .FloorCode = "3",
                              .RoomCode = "045",
                              .StartDate = *EncodeDateTime({2008, 3, 15, 9, 0}),
                              .StartTime = *EncodeDateTime({2001, 1, 1, 14, 30}),
                              .EndDate = *EncodeDateTime({2008, 3, 17, 23, 0}),
                              .EndTime = *EncodeDateTime({1999, 6, 6, 12, 0})};
  const struct {
    const char* hotel_flag;
    const char* hotel_code;
  } cases[] = {{" 12ab34\t", "12AB34"}, {"", "000000"}, {"7", "000000"}, {"12x456", "120000"}};
  for (const auto& c : cases) {
    const KeyCardBlock block = GuestKeyCardBlock(c.hotel_flag, guest);
    // Building 12, floor 3 and room 045 land as 0C 03 2D. The end reads 12 00, taken from EndTime,
    // though EndDate says 23:00.
    EXPECT_EQ(HexBytesText(block, {0, kKeyCardBlockSize}), std::string("01") + c.hotel_code +
                                                               "0C032D0100" + "0803151430" +
                                                               "0803171200" + "00002359" + "00")
        << c.hotel_flag;
  }
}

TEST(KeyCardBlockTest, ABlockIsRefusedForItsFirstFieldThatIsNoByte) {
  KeyCardTexts texts;
  texts.CardType = "1";
  texts.Area = "0";
  texts.Floor = "x";
  texts.Room = "300";
  texts.SerialNo = "1";
  texts.Extension = "-1";
  // Floor x, room 300 and extension -1 are all bad, but the message names only x; fixing each
  // field in turn exposes the next one checked.
  try {
    MakeKeyCardBlock(texts);
    ADD_FAILURE() << "a floor of x was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
  }
  texts.Floor = "1";
  EXPECT_THROW(MakeKeyCardBlock(texts), std::invalid_argument) << "room 300";
  texts.Room = "255";
  EXPECT_THROW(MakeKeyCardBlock(texts), std::invalid_argument) << "extension -1";
  texts.Extension = "0";
  EXPECT_EQ(MakeKeyCardBlock(texts)[card::kRoom], 255);
}

}  // namespace
