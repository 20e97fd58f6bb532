// Reading integers from text, as request values, Option.ini, key card fields and back-end
// codes are read, through std::from_chars. Thread-safe; never throws.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

// The digits of `text` in `base` (10, or 16 in either letter case) as a number: nullopt
// when the text is empty, holds anything but those digits (a sign, a prefix, a blank) or
// lies outside 32 bits. Leading zeros are allowed.
inline std::optional<uint32_t> ParseDigits(std::string_view text, int base = 10) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Takes a leading "+" or "-" off `text`; true when it was "-".
inline bool TakeSign(std::string_view& text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

// The magnitude with its sign as a signed 32-bit value; nullopt outside int32_t.
inline std::optional<int32_t> SignedValue(bool negative, uint32_t magnitude) {
  if (magnitude > uint32_t{INT32_MAX} + (negative ? 1 : 0)) return std::nullopt;
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// A signed 32-bit decimal integer: an optional "+" or "-", then one or more digits "0" to
// "9", and nothing else, no blanks either. nullopt for any other text or a value outside
// int32_t.
inline std::optional<int32_t> ParseDecimal(std::string_view text) {
  const bool negative = TakeSign(text);
  const std::optional<uint32_t> magnitude = ParseDigits(text);
  return magnitude ? SignedValue(negative, *magnitude) : std::nullopt;
}

// A decimal real number as std::from_chars reads one ("2", "-0.5", "1e6", "inf"), and
// nothing else: no blanks, no leading "+". nullopt for any other text or a value outside
// double.
inline std::optional<double> ParseReal(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace korvel
