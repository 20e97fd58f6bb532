/*
 * Converts text between UTF-8 and the encodings used at the program's edges by handing each call
 * to the platform codec, and adds byte-level helpers that trim, compare without letter case and
 * pass text once through GBK.
 */
#include "common/Text.h"

#include "platform/TextCodec.h"

namespace korvel {

std::string Utf8ToGbk(std::string_view utf8) { return platform::Utf8ToGbk(utf8); }

std::string GbkToUtf8(std::string_view gbk) { return platform::GbkToUtf8(gbk); }

std::string Utf16LeToUtf8(std::string_view utf16le) { return platform::Utf16LeToUtf8(utf16le); }

std::string Utf8ToUtf16Le(std::string_view utf8) { return platform::Utf8ToUtf16Le(utf8); }

std::string ThroughGbk(std::string_view utf8) {
  bool ascii = true;
  // Any byte of 0x80 or above clears the flag, so an all-ASCII text such as "Room 12" skips both
  // conversions and comes back as a copy.
  for (char c : utf8) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(utf8);
  return GbkToUtf8(Utf8ToGbk(utf8));
}

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return std::string(text.substr(begin, end - begin));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  // Texts of different byte lengths can never match, so the loop may index `b` by `a`'s positions.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace korvel
