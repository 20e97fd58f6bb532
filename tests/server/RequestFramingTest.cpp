/*
 * Checks DecodeRequestText: valid UTF-8 in one-, two- or three-byte sequences comes back
 * unchanged. Any invalid byte, overlong form, encoded surrogate, cut sequence or four-byte
 * character empties the whole text; it is not repaired or trimmed.
 */
#include <gtest/gtest.h>

#include "server/RequestFraming.h"

namespace {

TEST(RequestFramingTest, DecodesUtf8OrEmptiesTheWholeText) {
  struct Case {
    const char* name;
    std::string bytes, text;
  };
  // Even a valid four-byte character is rejected, so only characters up to three bytes are
  // accepted. The edge cases bracket the surrogate range (ED 9F BF just below it, EE 80 80 just
  // above) and the smallest legal two- and three-byte forms.
  const Case cases[] = {
      {"ASCII", "<a type=\"ReadCard\"/>", "<a type=\"ReadCard\"/>"},
      {"two-byte characters", "<a>caf\xC3\xA9 \xC2\xA9</a>", "<a>caf\xC3\xA9 \xC2\xA9</a>"},
      {"three-byte characters", "<a>发卡成功</a>", "<a>发卡成功</a>"},
      {"nothing", "", ""},
      {"broken third byte of three", "<a>\xE5\x8F(</a>", ""},
      {"broken second byte of two", "<a>\xC3(</a>", ""},
      {"cut three-byte sequence", "<a>\xE5\x8F", ""},
      {"cut two-byte sequence", "<a>\xC3", ""},
      {"four-byte character", "<a>\xF0\x9F\x98\x80</a>", ""},
      {"four-byte character at the end", "<a>\xF0\x9F\x98\x80", ""},
      {"GBK bytes before a tag", "<a>\xB7\xA2</a>", ""},
      {"last characters before and after the surrogates", "\xED\x9F\xBF\xEE\x80\x80",
       "\xED\x9F\xBF\xEE\x80\x80"},
      {"smallest two- and three-byte forms", "\xC2\x80\xE0\xA0\x80", "\xC2\x80\xE0\xA0\x80"},
      {"overlong NUL in two bytes", "<a>\xC0\x80</a>", ""},
      {"overlong ASCII in two bytes", "<a>\xC1\xBF</a>", ""},
      {"overlong NUL in three bytes", "<a>\xE0\x80\x80</a>", ""},
      {"overlong two-byte character in three bytes", "<a>\xE0\x9F\xBF</a>", ""},
      {"first encoded surrogate", "<a>\xED\xA0\x80</a>", ""},
      {"last encoded surrogate", "<a>\xED\xBF\xBF</a>", ""},
      {"continuation bytes without a lead", "<a>\x80\x80</a>", ""},
      {"four-byte lead before two continuation bytes", "<a>\xF0\x80\x80</a>", ""},
      {"byte never used in UTF-8", "<a>\xFF\xBF\xBF</a>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeRequestText(c.bytes), c.text) << c.name;
}

}  // namespace
