// The key card block reader and writer from arbitrary bytes: the first 24 bytes are a
// card as the encoder reads it, the rest a text typed into a field. Every card shows as
// texts that write the same card back; a typed text fills a field exactly as far as it
// reads, refuses what is no card byte, and never touches another byte.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "encoder/KeyCardBlock.h"
#include "fuzz/FuzzCheck.h"

namespace {

using korvel::KeyCardBlock;
using korvel::KeyCardField;
using korvel_fuzz::Require;
namespace card = korvel::card;

constexpr size_t kByteFields[] = {card::kCardType, card::kArea,        card::kFloor,    card::kRoom,
                                  card::kSerialNo, card::kTermination, card::kExtension};
constexpr KeyCardField kHexFields[] = {card::kHotelCode, card::kValidFrom, card::kValidTo,
                                       card::kPeriodFrom, card::kPeriodTo};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The card byte a typed text stands for, or -1 when it stands for none.
int DecimalValue(const std::string& text) {
  size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return -1;
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = std::min(value * 10 + (text[i] - '0'), 1000);
  }
  if (text[0] == '-' && value != 0) return -1;
  return value <= 255 ? value : -1;
}

void CheckRoundTrip(const KeyCardBlock& card_read) {
  KeyCardBlock written{};
  for (size_t offset : kByteFields)
    korvel::SetDecimalByte(written, offset, korvel::DecimalByteText(card_read, offset));
  for (KeyCardField field : kHexFields)
    korvel::SetHexBytes(written, field, korvel::HexBytesText(card_read, field));
  Require(written == card_read, "a card shown as texts writes back the same card");
}

void CheckTypedByte(const KeyCardBlock& before, size_t offset, const std::string& text) {
  KeyCardBlock block = before;
  try {
    korvel::SetDecimalByte(block, offset, text);
  } catch (const std::out_of_range&) {
    Require(offset >= korvel::kKeyCardBlockSize, "only offsets outside the block are refused");
    Require(block == before, "a refused offset changes nothing");
    return;
  } catch (const std::invalid_argument&) {
    Require(DecimalValue(text) < 0, "a card byte's text is taken");
    Require(block == before, "a refused text changes nothing");
    return;
  }
  Require(offset < korvel::kKeyCardBlockSize && DecimalValue(text) >= 0, "refusals are thrown");
  KeyCardBlock expected = before;
  expected[offset] = static_cast<unsigned char>(DecimalValue(text));
  Require(block == expected, "a typed byte lands at its offset only");
}

void CheckTypedHex(const KeyCardBlock& before, KeyCardField field, const std::string& text) {
  KeyCardBlock block = before;
  try {
    korvel::SetHexBytes(block, field, text);
  } catch (const std::out_of_range&) {
    Require(field.offset + field.width > korvel::kKeyCardBlockSize, "fields inside are taken");
    Require(block == before, "a refused field changes nothing");
    return;
  }
  Require(field.offset + field.width <= korvel::kKeyCardBlockSize, "fields outside are refused");
  KeyCardBlock expected = before;
  for (size_t n = 0; n < field.width && 2 * n + 1 < text.size(); ++n) {
    const int high = HexDigit(text[2 * n]), low = HexDigit(text[2 * n + 1]);
    if (high < 0 || low < 0) break;
    expected[field.offset + n] = static_cast<unsigned char>(high << 4 | low);
  }
  Require(block == expected, "typed hexadecimal fills its field as far as it reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < korvel::kKeyCardBlockSize + 2) return 0;
  KeyCardBlock card_read;
  std::copy(data, data + card_read.size(), card_read.begin());
  CheckRoundTrip(card_read);

  // Two bytes pick an offset and a width, a little past the block's end as well.
  const size_t offset = data[24] % 32, width = data[25] % 32;
  const std::string text(reinterpret_cast<const char*>(data) + 26, size - 26);
  CheckTypedByte(card_read, offset, text);
  CheckTypedHex(card_read, {offset, width}, text);
  return 0;
}
