// The sample member back end as an integrator reads it: what a read hands out stays the
// calling thread's until its next read, and a text it could not hand out whole is
// refused when written.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "DemoMemberBackEnd.h"

namespace {

struct TReadTexts {
  const char *card_no = nullptr, *password = nullptr, *expire_date = nullptr,
             *guest_name = nullptr, *score = nullptr;
};

bool Read(TDemoMember& member, TReadTexts& texts, int32_t channel = -1) {
  return member.ReadCard(false, texts.card_no, texts.password, texts.expire_date,
                         texts.guest_name, texts.score, channel);
}

TEST(DemoMemberBackEnd, TextsHandedOutStayUntilTheSameThreadReadsAgain) {
  TDemoMember member;
  ASSERT_TRUE(member.WriteCard("M-1", "Li", "2030-12-31", "100", -1));
  TReadTexts first;
  ASSERT_TRUE(Read(member, first));

  ASSERT_TRUE(member.WriteCard("M-2", "Wang", "2031-01-01", "7", -1));
  TReadTexts other_thread;
  std::thread([&] { EXPECT_TRUE(Read(member, other_thread)); }).join();

  EXPECT_STREQ(first.card_no, "M-1");
  EXPECT_STREQ(first.guest_name, "Li");
  EXPECT_STREQ(first.expire_date, "2030-12-31");
  EXPECT_STREQ(first.score, "100");
  EXPECT_STREQ(first.password, "123456");

  TReadTexts again;
  ASSERT_TRUE(Read(member, again));
  EXPECT_STREQ(again.card_no, "M-2");
  EXPECT_STREQ(again.guest_name, "Wang");
}

TEST(DemoMemberBackEnd, TextsLongerThanABufferAreRefusedWhole) {
  TDemoMember member;
  const std::string longest(TDemoMember::kMaxText, 'x');
  const std::string too_long(TDemoMember::kMaxText + 1, 'x');
  EXPECT_FALSE(member.WriteCard(too_long.c_str(), "", "", "", -1));
  EXPECT_FALSE(member.WriteCard("M-1", "", "", too_long.c_str(), -1));
  TReadTexts texts;
  EXPECT_FALSE(Read(member, texts));

  ASSERT_TRUE(member.WriteCard(longest.c_str(), longest.c_str(), nullptr, "", -1));
  ASSERT_TRUE(Read(member, texts));
  EXPECT_EQ(texts.card_no, longest);
  EXPECT_EQ(texts.guest_name, longest);
  EXPECT_STREQ(texts.expire_date, "");
}

}  // namespace
