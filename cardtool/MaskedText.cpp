#include "cardtool/MaskedText.h"

namespace {

bool IsInputPosition(char c) {
  return std::string_view("LlAaCc09#").find(c) != std::string_view::npos;
}

// The length in bytes of the UTF-8 character that starts with `lead`.
size_t CharacterLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string TypedCharacters(std::string_view mask, std::string_view shown) {
  const std::string_view characters = mask.substr(0, mask.find(';'));
  if (characters.empty()) return std::string(shown);
  const size_t last_field = mask.rfind(';');
  const bool blank_given = last_field != std::string_view::npos && last_field != mask.find(';') &&
                           last_field + 1 < mask.size();
  const char blank = blank_given ? mask[last_field + 1] : '_';

  std::string typed;
  size_t at = 0;
  for (size_t i = 0; i < characters.size() && at < shown.size(); ++i) {
    const char c = characters[i];
    if (c == '!' || c == '>' || c == '<') continue;
    const size_t length = CharacterLength(shown[at]);
    const std::string_view character = shown.substr(at, length);
    at += length;
    if (c == '\\') {
      ++i;
      continue;
    }
    if (IsInputPosition(c) && character != std::string_view(&blank, 1)) typed += character;
  }
  return typed;
}
