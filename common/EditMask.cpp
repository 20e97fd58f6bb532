/*
 * Turns a mask string into a list of positions, each an input kind with its letter case or a
 * separator. The list answers what a text looks like on screen, what was typed into it, and how a
 * key changes it. Texts go through UTF-16 so that each position holds one unit. Type and Erase
 * first normalize the text they are given to the mask's length, then blank or overwrite single
 * positions, so separators stay where they are.
 */
#include "common/EditMask.h"

#include <algorithm>

#include "common/Text.h"

namespace {

// Builds each unit from a little-endian byte pair; an odd trailing byte is dropped.
std::u16string Utf16(std::string_view utf8) {
  const std::string bytes = korvel::Utf8ToUtf16Le(utf8);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

// Splits each unit into low and high bytes, the reverse of Utf16.
std::string Utf8(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return korvel::Utf16LeToUtf8(bytes);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

constexpr std::u16string_view kInputKinds = u"LlAaCc09#";

}  // namespace

// A blank character is taken only when the mask has at least two ";" and something follows the
// last one; otherwise it stays "_".
TEditMask::TEditMask(std::string_view mask) {
  const size_t first_field = mask.find(';');
  const size_t last_field = mask.rfind(';');
  if (last_field != std::string_view::npos && last_field != first_field &&
      last_field + 1 < mask.size())
    blank_ = Utf16(mask.substr(last_field + 1)).front();

  // Only the characters before the first ";" describe positions; with no ";" the whole mask does.
  const std::u16string characters = Utf16(mask.substr(0, first_field));
  TCase letter_case = TCase::AsTyped;
  for (size_t i = 0; i < characters.size(); ++i) {
    const char16_t c = characters[i];
    if (c == u'!') continue;
    // "<>" is checked before "<", so that pair sets AsTyped rather than Lower and is consumed as
    // one.
    if (c == u'<' && i + 1 < characters.size() && characters[i + 1] == u'>') {
      letter_case = TCase::AsTyped;
      ++i;
    } else if (c == u'>') {
      letter_case = TCase::Upper;
    } else if (c == u'<') {
      letter_case = TCase::Lower;
    } else if (c == u'\\' && i + 1 < characters.size()) {
      positions_.push_back({0, characters[++i], letter_case});
    } else if (kInputKinds.find(c) != std::u16string_view::npos) {
      // The mask character itself is stored as the kind; because it is nonzero, IsInput can tell
      // it from a separator.
      positions_.push_back({static_cast<char>(c), 0, letter_case});
    } else {
      positions_.push_back({0, c, letter_case});
    }
  }
}

bool TEditMask::Takes(size_t at, char16_t c) const {
  switch (positions_[at].kind) {
    case 'L':
    case 'l':
      return IsLetter(c);
    case 'A':
    case 'a':
      return IsLetter(c) || IsDigit(c);
    case 'C':
    case 'c':
      // Any unit from space upward except DEL, non-ASCII included.
      return c >= u' ' && c != u'\x7f';
    case '0':
    case '9':
      return IsDigit(c);
    case '#':
      return IsDigit(c) || c == u'+' || c == u'-';
    default:
      return false;
  }
}

// Only ASCII letters change; for example, under ">" the letter "q" becomes "Q" and "7" stays as it
// is.
char16_t TEditMask::Cased(size_t at, char16_t c) const {
  if (!IsLetter(c)) return c;
  switch (positions_[at].letter_case) {
    case TCase::Upper:
      return c >= u'a' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    case TCase::Lower:
      return c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    case TCase::AsTyped:
      break;
  }
  return c;
}

std::u16string TEditMask::Shown(std::u16string_view text) const {
  std::u16string shown;
  size_t next = 0;
  // Mask "00-00" with text "1234" shows "12-34". With "12-34" the "-" passes over its separator,
  // giving the same result. With "1" it shows "1_-__". Characters that a position refuses are
  // skipped until one fits.
  for (size_t at = 0; at < positions_.size(); ++at) {
    if (!IsInput(at)) {
      if (next < text.size() && text[next] == positions_[at].separator) ++next;
      shown += positions_[at].separator;
      continue;
    }
    while (next < text.size() && text[next] != blank_ && !Takes(at, text[next])) ++next;
    shown += next < text.size() ? Cased(at, text[next++]) : blank_;
  }
  return shown;
}

std::string TEditMask::Typed(std::string_view shown) const {
  // Assumes that shown already has one unit per position, as Shown gives it; units past the mask
  // are ignored.
  const std::u16string text = Utf16(shown);
  std::u16string typed;
  for (size_t at = 0; at < positions_.size() && at < text.size(); ++at)
    if (IsInput(at) && text[at] != blank_) typed += text[at];
  return Utf8(typed);
}

std::u16string TEditMask::Normalized(std::u16string_view shown) const {
  // A text of the mask's length is taken as already laid out; any other length is laid out again
  // through Shown.
  if (shown.size() == positions_.size()) return std::u16string(shown);
  return Shown(shown);
}

void TEditMask::BlankInputs(std::u16string& text, size_t from, size_t to) const {
  for (size_t at = from; at < to && at < text.size(); ++at)
    if (IsInput(at)) text[at] = blank_;
}

size_t TEditMask::NextInput(size_t at) const {
  while (at < positions_.size() && !IsInput(at)) ++at;
  return at;
}

std::optional<TEditMask::TEdited> TEditMask::Type(std::u16string_view shown, size_t from, size_t to,
                                                  char16_t c) const {
  std::u16string text = Normalized(shown);
  from = std::min(from, positions_.size());
  to = std::clamp(to, from, positions_.size());
  // Mask "00-00", caret 2: typing "-" matches the separator at 2 and moves the caret to 3. Typing
  // "5" writes position 3, and the caret moves to 4.
  const size_t target = NextInput(from);
  for (size_t at = from; at < target; ++at)
    if (positions_[at].separator == c) {
      BlankInputs(text, from, to);
      return TEdited{text, at + 1};
    }
  // Refused past the last input position, or when the target does not take c; the text is not
  // blanked then.
  if (target == positions_.size() || !Takes(target, c)) return std::nullopt;
  BlankInputs(text, from, to);
  text[target] = Cased(target, c);
  return TEdited{text, NextInput(target + 1)};
}

// Mask "00-00", "12-34", caret 3, Backspace: the caret steps back over the separator at 2 and
// blanks position 1, giving "1_-34" with the caret at 1.
TEditMask::TEdited TEditMask::Erase(std::u16string_view shown, size_t from, size_t to,
                                    bool backward) const {
  std::u16string text = Normalized(shown);
  from = std::min(from, positions_.size());
  to = std::clamp(to, from, positions_.size());
  if (from < to) {
    BlankInputs(text, from, to);
    return {text, from};
  }
  size_t at = backward ? from : NextInput(from);
  if (backward) {
    while (at > 0 && !IsInput(at - 1)) --at;
    // A Backspace with no input position before the caret changes nothing.
    if (at == 0) return {text, from};
    --at;
  }
  // A Delete at or past the last input position finds nothing to blank and puts the caret at the
  // end.
  if (at < positions_.size()) text[at] = blank_;
  return {text, at};
}
