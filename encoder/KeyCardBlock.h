// The 24-byte key card block that wrkey_t5557 writes and rdkey_t5557 fills, and the
// conversions between its fields and the texts that fill and show them. Shared by the
// interface server's RF driver and the card test tool.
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

// "yymmddhhnn" from the date of `date` and the time of day of `time` (24-hour clock): the
// digits a validity field is filled from.
std::string ValidityDigits(TDateTime date, TDateTime time);

}  // namespace korvel
