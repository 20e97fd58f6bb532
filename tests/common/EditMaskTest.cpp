#include <gtest/gtest.h>

#include "common/EditMask.h"

namespace {

constexpr char kTime[] = "!99:99;0;_";
constexpr char kHotelCode[] = "!AA AA AA;0;_";
constexpr char kValidity[] = "!99/99/99 99:99:99;0;_";

// An edit's state written as its text with "|" at the caret or "[...]" around the
// selection, e.g. "1[2:3]4".
struct TState {
  std::u16string text;
  size_t from, to;
};

TState Parse(std::u16string_view marked) {
  TState state{{}, 0, 0};
  for (char16_t c : marked) {
    if (c == u'|' || c == u'[') {
      state.from = state.to = state.text.size();
    } else if (c == u']') {
      state.to = state.text.size();
    } else {
      state.text += c;
    }
  }
  return state;
}

std::u16string Marked(const TEditMask::TEdited& edited) {
  return edited.shown.substr(0, edited.caret) + u"|" + edited.shown.substr(edited.caret);
}

TEST(EditMaskTest, ShownFillsTheInputPositionsInOrder) {
  struct Case {
    const char* mask;
    std::u16string_view text, shown;
  };
  const Case cases[] = {
      {kTime, u"2359", u"23:59"},
      {kTime, u"", u"__:__"},
      {kTime, u"12:30", u"12:30"},  // separators in place are passed over
      {kTime, u"1_:3", u"1_:3_"},   // a blank keeps its position empty
      {kTime, u"12x3", u"12:3_"},   // what a position refuses is dropped
      {kTime, u"123456", u"12:34"},
      {kHotelCode, u"a1B2c3", u"a1 B2 c3"},
      {kHotelCode, u"12-34", u"12 34 __"},
      {kValidity, u"081231235945", u"08/12/31 23:59:45"},
      {">LL<ll<>ll;0;_", u"abCDeF", u"ABcdeF"},
      {"\\A9;0;*", u"A7", u"A7"},  // an escaped mask character is a separator; blank "*"
      {"\\A9;0;*", u"", u"A*"},
  };
  for (const Case& c : cases) EXPECT_EQ(TEditMask(c.mask).Shown(c.text), c.shown) << c.mask;
}

TEST(EditMaskTest, TypingOverwritesInputPositionsAndSkipsSeparators) {
  struct Case {
    const char* mask;
    std::u16string_view before;
    char16_t typed;
    std::u16string_view after;  // empty: refused
  };
  const Case cases[] = {
      {kTime, u"|__:__", u'1', u"1|_:__"},
      {kTime, u"1|_:__", u'2', u"12:|__"},  // the caret passes the separator
      {kTime, u"12|:__", u'3', u"12:3|_"},  // typed at a separator: into the next position
      {kTime, u"12|:__", u':', u"12:|__"},  // the separator itself moves past it
      {kTime, u"|12:34", u'9', u"9|2:34"},  // overwrites, never shifts
      {kTime, u"1[2:3]4", u'5', u"15:|_4"},
      {kTime, u"|__:__", u'x', u""},
      {kTime, u"|__:__", u' ', u""},
      {kTime, u"12:34|", u'5', u""},
      {kHotelCode, u"|__ __ __", u'f', u"f|_ __ __"},
      {kHotelCode, u"|__ __ __", u'-', u""},
      {kValidity, u"08/12/3|1 23:59:45", u'9', u"08/12/39 |23:59:45"},
      {">LL;0;_", u"|__", u'q', u"Q|_"},
      {">LL;0;_", u"|__", u'7', u""},
      {"##;0;_", u"|__", u'-', u"-|_"},
      {"CC;0;_", u"|__", u'\t', u""},
  };
  for (const Case& c : cases) {
    const TState state = Parse(c.before);
    const auto edited = TEditMask(c.mask).Type(state.text, state.from, state.to, c.typed);
    SCOPED_TRACE(testing::Message() << c.mask << ", case " << &c - cases);
    if (c.after.empty()) {
      EXPECT_FALSE(edited);
    } else {
      ASSERT_TRUE(edited);
      EXPECT_EQ(Marked(*edited), c.after);
    }
  }
}

TEST(EditMaskTest, ErasingBlanksPositionsAndLeavesSeparators) {
  struct Case {
    std::u16string_view before;
    bool backward;
    std::u16string_view after;
  };
  const Case cases[] =
      {
          {u"12:3|4", true, u"12:|_4"},
          {u"12:|34", true, u"1|_:34"},  // Backspace after a separator blanks the digit before it
          {u"|12:34", true, u"|12:34"},
          {u"12|:34", false, u"12:|_4"},  // Delete at a separator blanks the digit after it
          {u"12:34|", false, u"12:34|"},
          {u"[12:3]4", true, u"|__:_4"},
          {u"1[2:]34", false, u"1|_:34"},
      };
  for (const Case& c : cases) {
    const TState state = Parse(c.before);
    EXPECT_EQ(Marked(TEditMask(kTime).Erase(state.text, state.from, state.to, c.backward)),
              c.after);
  }
}

}  // namespace
