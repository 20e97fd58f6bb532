// The date-time reader from arbitrary text, as requests carry check-in and check-out.
// A text either reads or raises DateTimeError; a value read formats and reads back to
// itself; moved by any minute count the program can hold, it still turns into the ten
// packed-decimal digits of a key card's validity.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/DateTime.h"
#include "encoder/KeyCardBlock.h"
#include "fuzz/FuzzCheck.h"

namespace {

using korvel_fuzz::Require;

void CheckValidity(TDateTime value) {
  const std::string digits = korvel::ValidityDigits(value, value);
  Require(digits.size() == 10 && digits.find_first_not_of("0123456789") == std::string::npos,
          "validity digits are ten decimal digits");
  korvel::KeyCardBlock block{};
  korvel::SetHexBytes(block, korvel::card::kValidFrom, digits);
  Require(korvel::HexBytesText(block, korvel::card::kValidFrom) == digits,
          "validity digits fill the card as packed decimal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first four bytes also serve as a minute count.
  int32_t minutes = 0;
  if (size >= sizeof minutes) std::memcpy(&minutes, data, sizeof minutes);
  const std::string text(reinterpret_cast<const char*>(data), size);

  TDateTime value;
  try {
    value = korvel::StrToDateTime(text);
  } catch (const korvel::DateTimeError&) {
    return 0;
  }
  const korvel::DateTimeParts parts = korvel::DecodeDateTime(value);
  Require(korvel::EncodeDateTime(parts) == value, "a value read decodes and encodes to itself");
  const std::string written = korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
  Require(korvel::StoredTextToDateTime(written) == value, "a value read formats and reads back");

  CheckValidity(value);
  const TDateTime moved = korvel::AddMinutes(value, minutes);
  CheckValidity(moved);
  Require(std::fabs(korvel::AddMinutes(moved, -int64_t{minutes}) - value) < 1e-8,
          "moving by minutes and back returns to the same millisecond");
  return 0;
}
