/*
 * Drives TMemberMessageHandler through a loopback listener with XML requests and checks three
 * things for each: the reply bytes, the calls a RecordingMember back end saw, and the GBK log.
 * Every test is instantiated once per BackEndRoute, so the same expectations hold whether the back
 * end is attached as a C++ object or through the C interface. Replies are compared as UTF-8, while
 * texts reach the back end in GBK. A request that cannot be served gets an empty reply and only
 * its received entry in the log.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "CInterfaceRoute.h"
#include "PmsLoopback.h"
#include "RecordingMember.h"
#include "common/Text.h"
#include "member/MemberMessageHandlerUnit.h"

namespace {

using korvel::Utf8ToGbk;
using korvel_test::BackEndRoute;
using korvel_test::RecordingMember;
using korvel_test::Text;

// Builds the expected reply: all seven elements are present and empty unless given, RequestID is
// left empty whatever the request carried, and one NUL byte ends the message. For example
// Reply("500", m, "M1") has empty ExpireDate, GuestName, Score and Password elements.
std::string Reply(const std::string& code, const std::string& message, const std::string& card,
                  const std::string& expire = "", const std::string& guest = "",
                  const std::string& score = "", const std::string& password = "") {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" + card +
         "</CardNo><ExpireDate>" + expire + "</ExpireDate><GuestName>" + guest +
         "</GuestName><Score>" + score + "</Score><Password>" + password +
         "</Password></DoorResponse>" + std::string(1, '\0');
}

// A well-formed write request; extra goes in as the sixth child, right after C, which is the
// position the handler reads Channel from.
std::string WriteRequest(const std::string& card_no, const std::string& extra = "") {
  return "<Request type=\"WriteMemberCard\"><RequestID>7</RequestID><CardNo>" + card_no +
         "</CardNo><A>a</A><B>b</B><C>c</C>" + extra + "</Request>";
}

// Flag 1 as the second child and no third child, so a read with this request passes a true flag
// and channel -1.
const char kReadRequest[] =
    "<Request type=\"ReadMemberCard\"><RequestID>7</RequestID><Flag>1</Flag></Request>";

// Every case runs with the back end attached as a C++ class and through the C interface.
class MemberHandlerTest : public ::testing::TestWithParam<BackEndRoute> {
 protected:
  // The log expected for a request that was answered after `outcome` was logged.
  std::string Logged(const std::string& request, const std::string& outcome = "") {
    // The whole log is GBK; a request logs its received entry, then an outcome line only if one
    // was written.
    return Utf8ToGbk("收到消息: \r\n" + request + "\r\n" +
                     (outcome.empty() ? "" : outcome + "\r\n"));
  }

  // Members are built in order, so the log and back end exist before the route attaches it; the
  // listener's factory gives each handler nullptr as its argument.
  korvel_test::ScopedLog log_;
  RecordingMember back_end_;
  korvel_test::ScopedMemberRoute attach_{GetParam(), &back_end_};
  korvel_test::LoopbackListener listener_{
      [] { return std::make_unique<TMemberMessageHandler>(nullptr); }};
};

TEST_P(MemberHandlerTest, WriteSuccessPassesGbkTextsAndAnswersUnescaped) {
  // A blank-padded type is accepted; values lose what GBK cannot hold (Ő) and keep "<"
  // and "&" as they are once their references are resolved.
  const std::string request =
      "<Request type=\" WriteMemberCard \"><RequestID>7</RequestID><CardNo>会员Ő&lt;1</CardNo>"
      "<A>甲</A><B>b&amp;c</B><C></C></Request>";

  // The reply carries the card number with the unmappable character as ? and with < left raw,
  // since reply elements are not re-escaped.
  EXPECT_EQ(listener_.Exchange(request), Reply("200", "写卡成功", "会员?<1"));

  const auto writes = back_end_.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].CardNo, Text(Utf8ToGbk("会员?<1")));
  EXPECT_EQ(writes[0].ExtraA, Text(Utf8ToGbk("甲")));
  EXPECT_EQ(writes[0].ExtraB, Text("b&c"));
  EXPECT_EQ(writes[0].ExtraC, Text(""));
  // No Channel element, so the channel passed is -1.
  EXPECT_EQ(writes[0].Channel, -1);
  EXPECT_EQ(log_.Entries(), Logged(request, "写卡成功,卡号为:会员?<1"));
}

TEST_P(MemberHandlerTest, WriteFailureAndMissingBackEndAnswer500WithTheCardNumber) {
  const std::string request = WriteRequest("M0001");
  // A false result and a detached back end give the same reply and log, but only the attached call
  // is recorded, so Writes ends at one.
  back_end_.WriteResult = false;
  EXPECT_EQ(listener_.Exchange(request), Reply("500", "写卡失败", "M0001"));
  {
    korvel_test::ScopedMemberRoute detach(GetParam(), nullptr);
    EXPECT_EQ(listener_.Exchange(request), Reply("500", "写卡失败", "M0001"));
  }
  EXPECT_EQ(back_end_.Writes().size(), 1u);
  EXPECT_EQ(log_.Entries(),
            Logged(request, "写卡失败,卡号为:M0001") + Logged(request, "写卡失败,卡号为:M0001"));
}

TEST_P(MemberHandlerTest, ReadSuccessCleansTheCardNumberAndPassesTextsUnchanged) {
  // 丄 is GBK 81 41: its second byte looks like "A" but belongs to the character.
  back_end_.CardNo = Utf8ToGbk("AB-12 34.丄");
  back_end_.Password = "pw&1";
  back_end_.ExpireDate = "2030-12-31";
  back_end_.GuestName = Utf8ToGbk("张<三&");
  back_end_.Score = "100";

  // In the card number '-', the blank and '.' are dropped, and the GBK pair 81 41 goes whole, so
  // its trail byte does not survive as "A". The other texts pass through unchanged, without
  // escaping.
  EXPECT_EQ(listener_.Exchange(kReadRequest),
            Reply("200", "读卡成功", "AB1234", "2030-12-31", "张<三&", "100", "pw&1"));
  EXPECT_EQ(log_.Entries(), Logged(kReadRequest, "读卡成功，卡号为：AB1234"));
}

TEST_P(MemberHandlerTest, CleaningDropsGbkPairsAndLoneHighBytes) {
  // A high byte that no trail byte (40-7E, 80-FE) follows is dropped alone.
  const std::string high_81 = "\x81", high_fe = "\xFE", byte_80 = "\x80", byte_ff = "\xFF";
  // Tracing the fifth case: 81 '@' is a pair (40 is a trail byte) and goes, '1' stays, 81 80 goes,
  // '2' stays, FE FE goes, '3' stays, giving "123". 80 is no lead byte, so the A after it is kept;
  // 7F and FF are dropped too.
  const std::pair<std::string, std::string> cases[] = {
      {high_81 + "1234", "1234"},
      {high_81 + "\x7F" + "12", "12"},
      {high_fe + byte_ff + "12", "12"},
      {byte_80 + "A" + byte_ff + "B", "AB"},
      {high_81 + "@1" + high_81 + byte_80 + "2" + high_fe + high_fe + "3", "123"},
      {"9" + high_81, "9"},
  };
  for (const auto& [card_no, clean] : cases) {
    SCOPED_TRACE(clean);
    back_end_.CardNo = card_no;
    EXPECT_EQ(listener_.Exchange(kReadRequest), Reply("200", "读卡成功", clean));
  }
}

TEST_P(MemberHandlerTest, ReadSuccessWithNullTextsGivesEmptyElements) {
  // A RecordingMember with no texts set hands out nulls; they become empty elements and an empty
  // card number in the log.
  EXPECT_EQ(listener_.Exchange(kReadRequest), Reply("200", "读卡成功", ""));
  EXPECT_EQ(log_.Entries(), Logged(kReadRequest, "读卡成功，卡号为："));
}

TEST_P(MemberHandlerTest, ReadFailureAndMissingBackEndAnswer500WithEmptyFields) {
  // Texts handed out with a failure are not passed on.
  back_end_.ReadResult = false;
  back_end_.CardNo = "123";
  back_end_.GuestName = "x";
  EXPECT_EQ(listener_.Exchange(kReadRequest), Reply("500", "读卡失败", ""));
  {
    korvel_test::ScopedMemberRoute detach(GetParam(), nullptr);
    EXPECT_EQ(listener_.Exchange(kReadRequest), Reply("500", "读卡失败", ""));
  }
  // A failed read logs no card number, unlike a failed write.
  EXPECT_EQ(log_.Entries(), Logged(kReadRequest, "读卡失败") + Logged(kReadRequest, "读卡失败"));
}

TEST_P(MemberHandlerTest, FlagAndChannelComeFromTheirPositions) {
  struct Case {
    std::string request;
    bool write;
    bool read_flag;
    int32_t channel;
  };
  // Children are taken by position, not by name: a write's sixth child is Channel, a read's second
  // is Flag and third Channel. Channel falls back to -1 when missing or not a whole number, and
  // Flag is true only when it reads as 1, so "+01" is true and 2 or -1 is false.
  const Case cases[] = {
      {WriteRequest("1"), true, false, -1},
      {WriteRequest("1", "<Channel>11</Channel>"), true, false, 11},
      {WriteRequest("1", "<Channel>-7</Channel>"), true, false, -7},
      {WriteRequest("1", "<Channel>abc</Channel>"), true, false, -1},
      {WriteRequest("1", "<Channel>1.5</Channel>"), true, false, -1},
      // Integers are read as written: a character reference is no digit.
      {WriteRequest("1", "<Channel>&#49;&#49;</Channel>"), true, false, -1},
      {"<R type=\"ReadMemberCard\"><I/><F>1</F><C>&#49;&#49;</C></R>", false, true, -1},
      {"<R type=\"ReadMemberCard\"><I/><F>1</F></R>", false, true, -1},
      {"<R type=\"ReadMemberCard\"><I/><F>0</F><C>11</C></R>", false, false, 11},
      {"<R type=\"ReadMemberCard\"><I/><F>2</F><C>x</C></R>", false, false, -1},
      {"<R type=\"ReadMemberCard\"><I/><F>-1</F></R>", false, false, -1},
      {"<R type=\"ReadMemberCard\"><I/><F>+01</F></R>", false, true, -1},
      // A comment takes a position; blank text between children does not.
      {"<R type=\"ReadMemberCard\"><!--c-->\n  <F>1</F>\n  <C>11</C></R>", false, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    RecordingMember back_end;
    // A fresh back end per case, so Writes and Reads hold only this request's call.
    korvel_test::ScopedMemberRoute attach(GetParam(), &back_end);
    EXPECT_NE(listener_.Exchange(c.request), "");
    if (c.write) {
      ASSERT_EQ(back_end.Writes().size(), 1u);
      EXPECT_EQ(back_end.Writes()[0].Channel, c.channel);
    } else {
      ASSERT_EQ(back_end.Reads().size(), 1u);
      EXPECT_EQ(back_end.Reads()[0].ReadFlag, c.read_flag);
      EXPECT_EQ(back_end.Reads()[0].Channel, c.channel);
    }
  }
}

TEST_P(MemberHandlerTest, UnservableRequestsGetNoReplyAndOnlyTheReceivedEntry) {
  // A type compared case-sensitively, a missing type, non-XML, empty input, a write short of
  // children, a read without Flag, and a Flag that is not a 32-bit integer (text, empty, out of
  // range, a character reference) each give an empty reply and no back-end call.
  const std::string requests[] = {
      "<Request type=\"writemembercard\"><I/><N>1</N><A/><B/><C/></Request>",
      "<Request><I/><N>1</N><A/><B/><C/></Request>",
      "WriteMemberCard, not XML",
      "",
      "<Request type=\"WriteMemberCard\"><I/><N>1</N><A/><B/></Request>",
      "<Request type=\"ReadMemberCard\"><I/></Request>",
      "<Request type=\"ReadMemberCard\"><I/><F>yes</F></Request>",
      "<Request type=\"ReadMemberCard\"><I/><F></F></Request>",
      "<Request type=\"ReadMemberCard\"><I/><F>99999999999</F></Request>",
      "<Request type=\"ReadMemberCard\"><I/><F>&#49;</F></Request>",
  };
  std::string expected_log;
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    EXPECT_EQ(listener_.Exchange(request), "");
    expected_log += Logged(request);
  }
  EXPECT_TRUE(back_end_.Writes().empty());
  EXPECT_TRUE(back_end_.Reads().empty());
  EXPECT_EQ(log_.Entries(), expected_log);
}

// A back end whose every card operation throws with a GBK message.
class FailingMember : public TBaseMember {
 public:
  // The runtime_error's GBK message is logged unchanged, while the int thrown by ReadCard is
  // logged with an unknown-error text.
  bool WriteCard(const char*, const char*, const char*, const char*, int32_t) override {
    throw std::runtime_error(Utf8ToGbk("写卡器离线"));
  }
  bool ReadCard(bool, const char*&, const char*&, const char*&, const char*&, const char*&,
                int32_t) override {
    throw 42;
  }
};

TEST_P(MemberHandlerTest, BackEndErrorIsLoggedAndEndsTheRequestWithoutReply) {
  FailingMember failing;
  korvel_test::ScopedMemberRoute attach(GetParam(), &failing);
  const std::string write = WriteRequest("M1");
  // A throwing back end ends the request without a reply, yet the handler still serves the next
  // request and logs both errors.
  EXPECT_EQ(listener_.Exchange(write), "");
  EXPECT_EQ(listener_.Exchange(kReadRequest), "");
  EXPECT_EQ(log_.Entries(), Logged(write, "后端 WriteCard 出错: 写卡器离线") +
                                Logged(kReadRequest, "后端 ReadCard 出错: 未知错误"));
}

// RouteName names the two instances of every case.
INSTANTIATE_TEST_SUITE_P(Routes, MemberHandlerTest,
                         ::testing::Values(BackEndRoute::Cpp, BackEndRoute::CInterface),
                         korvel_test::RouteName);

}  // namespace
