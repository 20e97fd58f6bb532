// The sample member back ends as an integrator reads them, the C++ class and the C library
// loaded as KorvelHost loads it: what a read hands out stays the calling thread's until
// its next read, and a text it could not hand out whole is refused when written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "DemoMemberBackEnd.h"
#include "member/LibraryMemberUnit.h"

namespace {

struct TReadTexts {
  const char *card_no = nullptr, *password = nullptr, *expire_date = nullptr, *guest_name = nullptr,
             *score = nullptr;
};

// Both keep texts of up to this many bytes.
constexpr size_t kMaxText = TDemoMember::kMaxText;

bool Read(TBaseMember& member, TReadTexts& texts, int32_t channel = -1) {
  return member.ReadCard(false, texts.card_no, texts.password, texts.expire_date, texts.guest_name,
                         texts.score, channel);
}

enum class Sample { Cpp, CLibrary };

class DemoMemberBackEnd : public ::testing::TestWithParam<Sample> {
 protected:
  std::unique_ptr<TBaseMember> made_ = GetParam() == Sample::Cpp
                                           ? std::make_unique<TDemoMember>()
                                           : LoadMemberBackEnd(MEMBER_EXAMPLE);
  TBaseMember& member = *made_;
};

TEST_P(DemoMemberBackEnd, TextsHandedOutStayUntilTheSameThreadReadsAgain) {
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

TEST_P(DemoMemberBackEnd, TextsLongerThanABufferAreRefusedWhole) {
  // A channel of its own: the library's cards live as long as the process.
  const int32_t channel = 5;
  const std::string longest(kMaxText, 'x');
  const std::string too_long(kMaxText + 1, 'x');
  EXPECT_FALSE(member.WriteCard(too_long.c_str(), "", "", "", channel));
  EXPECT_FALSE(member.WriteCard("M-1", "", "", too_long.c_str(), channel));
  TReadTexts texts;
  EXPECT_FALSE(Read(member, texts, channel));

  ASSERT_TRUE(member.WriteCard(longest.c_str(), longest.c_str(), nullptr, "", channel));
  ASSERT_TRUE(Read(member, texts, channel));
  EXPECT_EQ(texts.card_no, longest);
  EXPECT_EQ(texts.guest_name, longest);
  EXPECT_STREQ(texts.expire_date, "");
}

std::string SampleName(const ::testing::TestParamInfo<Sample>& sample) {
  return sample.param == Sample::Cpp ? "Cpp" : "CLibrary";
}

INSTANTIATE_TEST_SUITE_P(Samples, DemoMemberBackEnd,
                         ::testing::Values(Sample::Cpp, Sample::CLibrary), SampleName);

}  // namespace
