/*
 * Converts between the texts of a key card's fields and the bytes of its 24-byte block, checking
 * each field's offset and width against the block before touching it. SetDecimalByte and
 * SetHexBytes write fields, while DecimalByteText and HexBytesText read them. MakeKeyCardBlock
 * fills a zeroed block field by field through the two writers. GuestKeyCardBlock supplies a guest
 * card's fixed values to it and builds the validity digits with ValidityDigits.
 */
#include "encoder/KeyCardBlock.h"

#include <stdexcept>

#include "common/Numbers.h"
#include "common/Text.h"

namespace korvel {
namespace {

void CheckRange(size_t offset, size_t width) {
  // Offset is tested first so that kKeyCardBlockSize - offset cannot wrap, and the width is
  // compared with that difference so no sum can overflow: offset 23 width 1 passes, offset 22
  // width 3 throws.
  if (offset > kKeyCardBlockSize || width > kKeyCardBlockSize - offset) {
    throw std::out_of_range("key card field outside the 24-byte block");
  }
}

}  // namespace

void SetDecimalByte(KeyCardBlock& block, size_t offset, std::string_view text) {
  CheckRange(offset, 1);
  // Built by appending: GCC 12 warns falsely (-Wrestrict) of "'" + std::string + "'".
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  std::string_view digits = text;
  const bool negative = TakeSign(digits);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw std::invalid_argument(quoted + " is not a valid integer value");
  }
  // A value outside the byte would otherwise wrap onto another room's key.
  const std::optional<uint32_t> value = ParseDigits(digits);
  // A sign is accepted, but a negative value only as zero, so "-0" stores 0 while "-1" is refused;
  // an empty answer from ParseDigits is refused as out of range.
  if (!value || *value > 255 || (negative && *value != 0)) {
    throw std::invalid_argument(quoted + " is out of range for a card field (0 to 255)");
  }
  // Every check comes before this write, so a refused text leaves the block unchanged.
  block[offset] = static_cast<unsigned char>(*value);
}

void SetHexBytes(KeyCardBlock& block, KeyCardField field, std::string_view text) {
  CheckRange(field.offset, field.width);
  // Runs only while a whole pair remains, so an odd last digit is ignored: "ABC" into a three-byte
  // field writes only 0xAB.
  for (size_t n = 0; n < field.width && 2 * n + 1 < text.size(); ++n) {
    const std::optional<uint32_t> byte = ParseDigits(text.substr(2 * n, 2), 16);
    // A pair that does not parse ends the filling without an error; the bytes already written
    // stay.
    if (!byte) return;
    block[field.offset + n] = static_cast<unsigned char>(*byte);
  }
}

std::string DecimalByteText(const KeyCardBlock& block, size_t offset) {
  CheckRange(offset, 1);
  return std::to_string(block[offset]);
}

std::string HexBytesText(const KeyCardBlock& block, KeyCardField field) {
  CheckRange(field.offset, field.width);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t n = 0; n < field.width; ++n) {
    const unsigned char byte = block[field.offset + n];
    // High four bits first: 0x2A gives '2' then 'A'.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

KeyCardBlock MakeKeyCardBlock(const KeyCardTexts& texts) {
  // Starts zeroed so the termination byte, and any hex bytes that short text does not reach, hold
  // 0.
  KeyCardBlock block{};
  SetDecimalByte(block, card::kCardType, texts.CardType);
  SetHexBytes(block, card::kHotelCode, texts.HotelCode);
  SetDecimalByte(block, card::kArea, texts.Area);
  SetDecimalByte(block, card::kFloor, texts.Floor);
  SetDecimalByte(block, card::kRoom, texts.Room);
  SetDecimalByte(block, card::kSerialNo, texts.SerialNo);
  SetHexBytes(block, card::kValidFrom, texts.ValidFrom);
  SetHexBytes(block, card::kValidTo, texts.ValidTo);
  SetHexBytes(block, card::kPeriodFrom, texts.PeriodFrom);
  SetHexBytes(block, card::kPeriodTo, texts.PeriodTo);
  SetDecimalByte(block, card::kExtension, texts.Extension);
  return block;
}

KeyCardBlock GuestKeyCardBlock(std::string_view hotel_flag, const GuestCardValues& guest) {
  return MakeKeyCardBlock({.CardType = "1",
                           .HotelCode = Trim(hotel_flag),
                           .Area = guest.BuildingCode,
                           .Floor = guest.FloorCode,
                           .Room = guest.RoomCode,
                           .SerialNo = "1",
                           .ValidFrom = ValidityDigits(guest.StartDate, guest.StartTime),
                           .ValidTo = ValidityDigits(guest.EndDate, guest.EndTime),
                           .PeriodFrom = "0000",
                           .PeriodTo = "2359",
                           .Extension = "0"});
}

std::string ValidityDigits(TDateTime date, TDateTime time) {
  // Ten digits that SetHexBytes packs two to a byte into a five-byte field, so "0102031415"
  // becomes 01 02 03 14 15.
  return FormatDateTime("yymmdd", date) + FormatDateTime("hhnn", time);
}

}  // namespace korvel
