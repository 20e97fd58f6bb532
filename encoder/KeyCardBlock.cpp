#include "encoder/KeyCardBlock.h"

#include <stdexcept>

namespace korvel {
namespace {

void CheckRange(size_t offset, size_t width) {
  if (offset > kKeyCardBlockSize || width > kKeyCardBlockSize - offset) {
    throw std::out_of_range("key card field outside the 24-byte block");
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void SetDecimalByte(KeyCardBlock& block, size_t offset, std::string_view text) {
  CheckRange(offset, 1);
  // Built by appending: GCC 12 warns falsely (-Wrestrict) of "'" + std::string + "'".
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) throw std::invalid_argument(quoted + " is not a valid integer value");
  // Overflow cannot matter: any value past 255 is refused, so the sum stops growing there.
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      throw std::invalid_argument(quoted + " is not a valid integer value");
    }
    if (value <= 255) value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // A value outside the byte would otherwise wrap onto another room's key.
  if (value > 255 || (negative && value != 0)) {
    throw std::invalid_argument(quoted + " is out of range for a card field (0 to 255)");
  }
  block[offset] = static_cast<unsigned char>(value);
}

void SetHexBytes(KeyCardBlock& block, KeyCardField field, std::string_view text) {
  CheckRange(field.offset, field.width);
  for (size_t n = 0; n < field.width && 2 * n + 1 < text.size(); ++n) {
    const int high = HexValue(text[2 * n]);
    const int low = HexValue(text[2 * n + 1]);
    if (high < 0 || low < 0) return;
    block[field.offset + n] = static_cast<unsigned char>(high << 4 | low);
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
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string ValidityDigits(TDateTime date, TDateTime time) {
  return FormatDateTime("yymmdd", date) + FormatDateTime("hhnn", time);
}

}  // namespace korvel
