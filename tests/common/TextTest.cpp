/*
 * Checks the GBK and UTF-8 conversions and Trim. A round trip keeps Chinese text, and each
 * character that the target encoding cannot hold, or whose bytes are cut short, becomes one "?"
 * while the bytes around it survive. The first and last characters of every GBK two-byte range
 * convert both ways, and Trim strips only the leading and trailing blanks and control bytes.
 */
#include <gtest/gtest.h>

#include "common/Text.h"

namespace korvel {
namespace {

TEST(TextTest, ChineseRoundTripsThroughGbk) {
  const std::string chinese = "发卡成功 房间101";
  const std::string gbk = Utf8ToGbk(chinese);
  // Pins the encoder's bytes for the leading characters, two bytes per Chinese character, against
  // fixed values.
  EXPECT_EQ(gbk.substr(0, 8), "\xB7\xA2\xBF\xA8\xB3\xC9\xB9\xA6");
  EXPECT_EQ(GbkToUtf8(gbk), chinese);
  // For text that GBK can fully hold, ThroughGbk must give back exactly what went in.
  EXPECT_EQ(ThroughGbk(chinese), chinese);
}

TEST(TextTest, WhatGbkCannotHoldBecomesQuestionMark) {
  struct Case {
    const char* name;
    std::string in, out;
    std::string (*convert)(std::string_view);
  };
  // Each case names the one converter it exercises. A cut multibyte sequence yields a single "?",
  // and the byte after it ("<" or a line break) is kept rather than swallowed as a trail byte.
  const Case cases[] = {
      {"emoji", "a😀b", "a?b", ThroughGbk},
      {"hangul", "한국", "??", ThroughGbk},
      {"bad UTF-8 byte", "x\xFFy", "x?y", ThroughGbk},
      {"UTF-8 cut before ASCII", "\xE5\x8F<", "?<", Utf8ToGbk},
      {"UTF-8 cut at the end", "A\xE5\x8F", "A?", Utf8ToGbk},
      {"GBK lead before a line break", "\x81\nB", "?\nB", GbkToUtf8},
      {"GBK lead at the end", "B\x81", "B?", GbkToUtf8},
      {"GBK byte outside the code page", "\xFF<", "?<", GbkToUtf8},
  };
  // Streaming c.name labels a failing row, which the loop would otherwise leave unnamed.
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.name;
}

TEST(TextTest, EveryGbkRangeConvertsBothWays) {
  // The first and last characters of each range of GBK's two-byte table, and trail bytes
  // on both sides of 0x7F and 0x80.
  struct Case {
    const char* range;
    std::string gbk, utf8;
  };
  const Case cases[] = {
      {"GBK/1 first", "\xA1\xA1", "\u3000"},
      {"GBK/1 punctuation", "\xA1\xA4\xA1\xAA", "\u00B7\u2014"},
      {"GBK/1 Greek and Cyrillic", "\xA6\xA2\xA7\xA1", "\u0392\u0410"},
      {"GBK/1 pinyin", "\xA8\xA6", "\u00E9"},
      {"GBK/1 box drawing", "\xA9\xEF", "\u254B"},
      {"GBK/2 first and last", "\xB0\xA1\xF7\xFE", "啊齄"},
      {"GBK/3 first and last", "\x81\x40\xA0\xFE", "丂狛"},
      {"GBK/3 trail 0x7E and 0x80", "\x81\x7E\x81\x80", "亊亐"},
      {"GBK/4 first and last", "\xAA\x40\xFE\x4F", "狜\uFA29"},
      {"GBK/5 first and last", "\xA8\x40\xA9\x96", "\u02CA\u3007"},
      {"mixed with ASCII",
       "A\xB7\xA2"
       "B",
       "A发B"},
  };
  // Checking both directions also proves that decoding is the exact inverse of encoding on every
  // range.
  for (const Case& c : cases) {
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.range;
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.range;
  }
  // Scripts GBK has no place for become one "?" a character.
  EXPECT_EQ(Utf8ToGbk("ก ब 한 ñ ™ 𠀀"), "? ? ? ? ? ?");
}

TEST(TextTest, TrimRemovesBlanksAndControlsOnlyAtBothEnds) {
  // A tab and 0x7F inside the text are kept, a string of nothing but control bytes trims to empty,
  // and Chinese text with an inner space passes through untouched.
  const std::pair<std::string, std::string> cases[] = {
      {" \t\r\n\x01 a \t\x7F b \x1F\x20", "a \t\x7F b"},
      {"\x1F\x01\x02\x03", ""},
      {"", ""},
      {"发 卡", "发 卡"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Trim(in), out) << in;
}

}  // namespace
}  // namespace korvel
