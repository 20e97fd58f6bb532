// Reading a text as a signed 32-bit decimal integer, as request values and back-end
// codes are read: an optional "+" or "-", then one or more digits "0" to "9" (leading
// zeros allowed), and nothing else, no blanks either. Thread-safe; never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

// The value, or nullopt when the text is not such an integer or lies outside int32_t.
inline std::optional<int32_t> ParseDecimal(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace korvel
