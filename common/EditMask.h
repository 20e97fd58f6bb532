// The editing rules of an edit with a mask, with no window toolkit: what the edit shows,
// which character each position takes, and what typing and erasing do to the text shown.
// A view keeps the text and the selection and hands each key here.
//
// Masks are written as a window's layout gives them: "characters;keep literals;blank".
// Input positions: L a letter, l a letter or nothing, A a letter or digit, a the same or
// nothing, C any character, c any or nothing, 0 a digit, 9 a digit or nothing, # a digit,
// "+" or "-", or nothing. ">" turns the letters typed after it to upper case, "<" to lower
// case, "<>" keeps them as typed; "!" takes no position. "\" makes the next character a
// separator; every other character is a separator: shown, passed over, never typed over. A
// position not typed shows the blank, "_" unless the mask names another. Letters and
// digits are the ASCII ones.
//
// Texts hold one UTF-16 unit per position. Any thread; an instance never changes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TEditMask {
 public:
  explicit TEditMask(std::string_view mask);

  // What the edit shows for `text` (for none, the separators with blanks between them):
  // its characters fill the input positions in order. A
  // character equal to the separator reached passes over it, the blank leaves a position
  // empty, and a character the position does not take is dropped.
  std::u16string Shown(std::u16string_view text) const;

  // What was typed into `shown` (UTF-8, one character per position): the characters of
  // the input positions, without the separators and the blanks of positions left empty.
  std::string Typed(std::string_view shown) const;

  struct TEdited {
    std::u16string shown;
    size_t caret;
  };
  // `c` typed over the selection [from, to) of `shown` (from == to: at the caret): the
  // selected positions are blanked and `c` overwrites the first input position from
  // `from`, the caret then stopping at the next input position. A separator typed where
  // one lies ahead of that position moves the caret past it. nullopt: refused, nothing
  // changes.
  std::optional<TEdited> Type(std::u16string_view shown, size_t from, size_t to, char16_t c) const;
  // Backspace (`backward`) or Delete: blanks the selection, or with none the input
  // position before the caret (Backspace) or at or after it (Delete), and leaves the
  // caret before what it blanked. Separators never move.
  TEdited Erase(std::u16string_view shown, size_t from, size_t to, bool backward) const;

 private:
  enum class TCase { AsTyped, Upper, Lower };
  struct TPosition {
    char kind;           // the mask character of an input position; 0 for a separator
    char16_t separator;  // what a separator shows
    TCase letter_case;
  };

  bool IsInput(size_t at) const { return positions_[at].kind != 0; }
  bool Takes(size_t at, char16_t c) const;
  char16_t Cased(size_t at, char16_t c) const;
  std::u16string Normalized(std::u16string_view shown) const;
  void BlankInputs(std::u16string& text, size_t from, size_t to) const;
  size_t NextInput(size_t at) const;  // the first input position at or after `at`; else size

  std::vector<TPosition> positions_;
  char16_t blank_ = u'_';
};
