#include <gtest/gtest.h>

#include "common/Text.h"

namespace korvel {
namespace {

TEST(TextTest, ChineseRoundTripsThroughGbk) {
  const std::string chinese = "发卡成功 房间101";
  const std::string gbk = Utf8ToGbk(chinese);
  EXPECT_EQ(gbk.substr(0, 8), "\xB7\xA2\xBF\xA8\xB3\xC9\xB9\xA6");
  EXPECT_EQ(GbkToUtf8(gbk), chinese);
  EXPECT_EQ(ThroughGbk(chinese), chinese);
}

TEST(TextTest, WhatGbkCannotHoldBecomesQuestionMark) {
  struct Case {
    const char* name;
    std::string in, out;
    std::string (*convert)(std::string_view);
  };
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
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.name;
}

TEST(TextTest, TrimRemovesBlanksAndControlsOnlyAtBothEnds) {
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
