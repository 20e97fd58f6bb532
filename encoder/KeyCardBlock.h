// The 24-byte key card block that wrkey_t5557 writes and rdkey_t5557 fills, the
// conversions between its fields and the texts that fill and show them, and the one place
// where a block is made from those texts: the guest card of the interface server's RF driver
// and the card of the card test tool.
//
// Byte fields are filled from decimal text; the hotel code, the validity and the daily
// period are filled from hexadecimal digit pairs (a date "yymmddhhnn" converted this way
// gives its packed-decimal bytes). Readers show byte fields as decimal and every other
// field as upper-case hexadecimal, two digits a byte.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace korvel {

constexpr size_t kKeyCardBlockSize = 24;
using KeyCardBlock = std::array<unsigned char, kKeyCardBlockSize>;

// A run of bytes of the block.
struct KeyCardField {
  size_t offset;
  size_t width;
};

namespace card {
// One-byte fields, by offset.
inline constexpr size_t kCardType = 0;
inline constexpr size_t kArea = 4;
inline constexpr size_t kFloor = 5;
inline constexpr size_t kRoom = 6;
inline constexpr size_t kSerialNo = 7;
inline constexpr size_t kTermination = 8;
inline constexpr size_t kExtension = 23;
// Multi-byte fields.
inline constexpr KeyCardField kHotelCode{1, 3};
inline constexpr KeyCardField kValidFrom{9, 5};    // BCD yy mm dd hh nn
inline constexpr KeyCardField kValidTo{14, 5};     // BCD yy mm dd hh nn
inline constexpr KeyCardField kPeriodFrom{19, 2};  // BCD hh nn
inline constexpr KeyCardField kPeriodTo{21, 2};    // BCD hh nn
}  // namespace card

// Stores decimal text (an optional sign and digits, nothing else) as the byte at `offset`.
// Throws std::invalid_argument with a message for the operator when the text is not a
// decimal integer or lies outside 0 to 255; the block is then unchanged.
void SetDecimalByte(KeyCardBlock& block, size_t offset, std::string_view text);

// Fills `field` from hexadecimal text, two characters a byte, the first in the high four
// bits. Stops at the end of the text, at the end of the field, or at the first pair that
// is not two hexadecimal digits (either letter case); bytes not reached keep their value.
void SetHexBytes(KeyCardBlock& block, KeyCardField field, std::string_view text);

// The byte at `offset` as unsigned decimal text without leading zeros.
std::string DecimalByteText(const KeyCardBlock& block, size_t offset);

// The bytes of `field` as upper-case hexadecimal, two digits a byte. Any run inside the
// block may be asked for, not only the fields above.
std::string HexBytesText(const KeyCardBlock& block, KeyCardField field);

// A card as the texts that fill its fields, each taken as it stands (callers trim what
// they must). The termination flag has no text: a written card holds 0 there.
struct KeyCardTexts {
  std::string CardType, HotelCode, Area, Floor, Room, SerialNo;
  std::string ValidFrom, ValidTo, PeriodFrom, PeriodTo, Extension;
};

// The block of `texts`, from 24 zero bytes: byte fields by SetDecimalByte, the others by
// SetHexBytes. Throws std::invalid_argument for the first byte field, in block order, whose
// text SetDecimalByte refuses.
KeyCardBlock MakeKeyCardBlock(const KeyCardTexts& texts);

// What the interface server puts on a guest card besides its hotel code.
struct GuestCardValues {
  std::string BuildingCode, FloorCode, RoomCode;  // decimal, 0 to 255
  // The date of each first value and the time of day of each second one.
  TDateTime StartDate = 0, StartTime = 0, EndDate = 0, EndTime = 0;
};

// The guest card block: card type 1, `hotel_flag` without its surrounding blanks as the
// hotel code, the room's area, floor and room, serial number 1, validity from start to
// end, daily period 00:00 to 23:59, extension 0. Throws std::invalid_argument as
// MakeKeyCardBlock does for a building, floor or room code that is no card byte.
KeyCardBlock GuestKeyCardBlock(std::string_view hotel_flag, const GuestCardValues& guest);

// "yymmddhhnn" from the date of `date` and the time of day of `time` (24-hour clock): the
// digits a validity field is filled from.
std::string ValidityDigits(TDateTime date, TDateTime time);

}  // namespace korvel
