/*
 * Tests the police message handler through a loopback listener, each case once with the back end
 * attached as a C++ object and once through the C interface. Whatever text a request carries, it
 * is answered with the back end's current guest as XML, followed by one NUL byte. With no guest or
 * no back end, the reply is an empty PoliceResponse. An unusable gender id or a back end exception
 * ends the request with no reply, and the log, written in GBK, then holds only the received part.
 * GuestToXml is also tested on its own: SalutationID is GenderID plus one, and a gender id that is
 * not decimal throws.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CInterfaceRoute.h"
#include "PmsLoopback.h"
#include "common/Text.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace {

using korvel::Utf8ToGbk;
using korvel_test::BackEndRoute;

// A police back end whose current guest is whatever the test puts in `Guest`.
class FixedGuestPolice : public TBasePolice {
 public:
  // Each call hands out a fresh copy, so the handler never shares Guest with the test. An empty
  // optional means "no guest".
  std::shared_ptr<const TGuest> GetCurrentGuest() override {
    return Guest ? std::make_shared<const TGuest>(*Guest) : nullptr;
  }
  std::optional<TGuest> Guest;
};

// Name and Address are GBK, as a back end holds them, while the expected reply text has them in
// UTF-8.
TGuest Guest(const std::string& gender_id) {
  TGuest guest;
  guest.RoomNo = "0815";
  guest.EnterTime = "2024-05-01 14:30:00";
  guest.IdCardNo = "11010519491231002X";
  guest.Name = Utf8ToGbk("张三");
  guest.Nationality = "CHN";
  guest.GenderID = gender_id;
  guest.CountryCode = "156";
  guest.ProvinceCode = "";
  guest.Address = Utf8ToGbk("北京<东城>&1");
  guest.Birthday = "1949-12-31";
  return guest;
}

// The expected reply body for Guest("1"): SalutationID 2 is GenderID 1 plus one, and the empty
// ProvinceCode gives an empty element.
const char kGuestText[] =
    "<Guest><RoomNo>0815</RoomNo><EnterTime>2024-05-01 14:30:00</EnterTime>"
    "<IdCardTypeID>11</IdCardTypeID><IdCardNo>11010519491231002X</IdCardNo><Name>张三</Name>"
    "<Nationality>CHN</Nationality><GenderID>1</GenderID><SalutationID>2</SalutationID>"
    "<CountryCode>156</CountryCode><ProvinceCode></ProvinceCode><Address>北京<东城>&1</Address>"
    "<Birthday>1949-12-31</Birthday></Guest>";

// Built with an explicit length, because a "\0" literal would make an empty string.
const std::string kNul(1, '\0');

// Every case runs with the back end attached as a C++ class and through the C interface.
class PoliceHandlerTest : public ::testing::TestWithParam<BackEndRoute> {
 protected:
  // The log entry for one exchange in GBK: the receive header and request, then, only when there
  // was a reply, the result header and reply, each ending in CRLF. An empty reply stands for an
  // abandoned request.
  std::string Logged(const std::string& request, const std::string& reply = "") {
    return Utf8ToGbk("收到消息: \r\n" + request + "\r\n" +
                     (reply.empty() ? "" : "返回结果: \r\n" + reply + "\r\n"));
  }

  // Members are built in order, so the log is captured before the route is attached and the
  // listener starts. The listener, declared last, is destroyed first, before the back end it
  // reaches.
  korvel_test::ScopedLog log_;
  FixedGuestPolice back_end_;
  korvel_test::ScopedPoliceRoute attach_{GetParam(), &back_end_};
  korvel_test::LoopbackListener listener_{
      [] { return std::make_unique<TPoliceMessageHandler>(nullptr); }};
};

TEST_P(PoliceHandlerTest, EveryRequestIsAnsweredWithTheCurrentGuest) {
  back_end_.Guest = Guest("1");
  const std::string reply = std::string("<PoliceResponse>") + kGuestText + "</PoliceResponse>";
  std::string expected_log;
  // Non-XML and empty requests get the same reply, so the request text does not choose the answer.
  for (const std::string request : {"<Query type=\"Guest\"/>", "guest please, not XML", ""}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(listener_.Exchange(request), reply + kNul);
    expected_log += Logged(request, reply);
  }
  // The wire carries UTF-8, the log GBK.
  EXPECT_EQ(log_.Entries(), expected_log);
}

// Guest is left empty first, then the route is detached only inside the block and attached again
// when it ends.
TEST_P(PoliceHandlerTest, NoGuestOrNoBackEndGivesTheEmptyReply) {
  const std::string empty = "<PoliceResponse></PoliceResponse>";
  EXPECT_EQ(listener_.Exchange("<Q/>"), empty + kNul);
  {
    korvel_test::ScopedPoliceRoute detach(GetParam(), nullptr);
    EXPECT_EQ(listener_.Exchange("<Q/>"), empty + kNul);
  }
  EXPECT_EQ(log_.Entries(), Logged("<Q/>", empty) + Logged("<Q/>", empty));
}

// "007" is echoed as written, while the salutation is computed from its value: 7 + 1 = 8, with no
// leading zeros.
TEST_P(PoliceHandlerTest, GenderIdWithLeadingZerosKeepsItsTextAndAddsOne) {
  back_end_.Guest = Guest("007");
  const std::string reply = listener_.Exchange("<Q/>");
  EXPECT_NE(reply.find("<GenderID>007</GenderID><SalutationID>8</SalutationID>"), std::string::npos)
      << reply;
}

// "M" makes GuestToXml throw, so no reply is sent and only the received part is logged.
TEST_P(PoliceHandlerTest, UnusableGenderIdAbandonsTheRequest) {
  back_end_.Guest = Guest("M");
  EXPECT_EQ(listener_.Exchange("<Q/>"), "");
  EXPECT_EQ(log_.Entries(), Logged("<Q/>"));
}

// The back end's GBK message is logged after the received part, and the request gets no reply.
TEST_P(PoliceHandlerTest, BackEndErrorIsLoggedAndEndsTheRequestWithoutReply) {
  class FailingPolice : public TBasePolice {
   public:
    std::shared_ptr<const TGuest> GetCurrentGuest() override {
      throw std::runtime_error(Utf8ToGbk("登记库不可用"));
    }
  } failing;
  korvel_test::ScopedPoliceRoute attach(GetParam(), &failing);
  EXPECT_EQ(listener_.Exchange("<Q/>"), "");
  EXPECT_EQ(log_.Entries(),
            Logged("<Q/>") + Utf8ToGbk("后端 GetCurrentGuest 出错: 登记库不可用\r\n"));
}

// A back end whose current guest is replaced all the time, as a registration desk
// would: the old record is dropped at once, while requests may still be reading it.
class ChangingGuestPolice : public TBasePolice {
 public:
  // Copies the pointer under the lock, so a request keeps its record alive while reading it even
  // after Replace has dropped the police's reference.
  std::shared_ptr<const TGuest> GetCurrentGuest() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return guest_;
  }
  void Replace(std::shared_ptr<const TGuest> guest) {
    std::lock_guard<std::mutex> lock(mutex_);
    guest_ = std::move(guest);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const TGuest> guest_;
};

// Four clients make 50 exchanges each while the desk keeps swapping guests. Any reply that is not
// one of the three whole replies, for example one mixing two records, is collected.
TEST_P(PoliceHandlerTest, GuestReplacedDuringRequestsGivesWholeReplies) {
  ChangingGuestPolice changing;
  korvel_test::ScopedPoliceRoute attach(GetParam(), &changing);
  TGuest other = Guest("2");
  other.RoomNo = "0901";
  other.Address = std::string(4096, 'x');  // long enough to be read while replaced
  const std::shared_ptr<const TGuest> guests[] = {std::make_shared<const TGuest>(Guest("1")),
                                                  std::make_shared<const TGuest>(other), nullptr};
  // The whole replies are built with GuestToXml itself, so this test checks only that replies are
  // whole, not their format.
  std::set<std::string> whole;
  for (const auto& guest : guests) {
    whole.insert((guest ? "<PoliceResponse>" + GuestToXml(*guest) + "</PoliceResponse>"
                        : "<PoliceResponse></PoliceResponse>") +
                 kNul);
  }

  std::atomic<bool> done{false};
  std::thread desk([&] {
    // A fresh record each time, so that the one replaced is freed at once.
    for (size_t i = 0; !done; ++i) {
      const auto& next = guests[i % 3];
      // A fresh copy each time, so this Replace may drop the last reference to the previous record
      // and free it at once.
      changing.Replace(next ? std::make_shared<const TGuest>(*next) : nullptr);
    }
  });
  std::vector<std::thread> clients;
  // One vector per client thread, so the clients need no lock between them; they are read only
  // after the joins.
  std::vector<std::string> unexpected[4];
  for (auto& bad : unexpected) {
    clients.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const std::string reply = listener_.Exchange("<Q/>");
        if (!whole.count(reply)) bad.push_back(reply);
      }
    });
  }
  for (std::thread& client : clients) client.join();
  // Set only after every client is done, so the guest keeps changing for the whole run.
  done = true;
  desk.join();
  // gtest streams the message only when the expectation fails, that is, only when bad is
  // non-empty, so front() is never called on an empty vector.
  for (const auto& bad : unexpected) EXPECT_TRUE(bad.empty()) << bad.front();
}

INSTANTIATE_TEST_SUITE_P(Routes, PoliceHandlerTest,
                         ::testing::Values(BackEndRoute::Cpp, BackEndRoute::CInterface),
                         korvel_test::RouteName);

// "-1" gives "0", and "2147483647" gives "2147483648", so the sum is not capped at the largest
// 32-bit int.
TEST(GuestToXml, SalutationIsGenderIdPlusOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"1", "2"}, {"0", "1"}, {"-1", "0"}, {"007", "8"}, {"2147483647", "2147483648"}};
  for (const auto& [gender, salutation] : cases) {
    SCOPED_TRACE(gender);
    EXPECT_NE(GuestToXml(Guest(gender))
                  .find("<GenderID>" + gender + "</GenderID><SalutationID>" + salutation +
                        "</SalutationID>"),
              std::string::npos);
  }
  EXPECT_EQ(GuestToXml(Guest("1")), kGuestText);
}

TEST(GuestToXml, GenderIdThatIsNotADecimalIntegerThrows) {
  // Refused: empty, a letter, a fraction, a leading space, hex, and 99999999999, even though
  // 2147483647 is accepted.
  for (const std::string gender : {"", "M", "1.0", " 1", "0x1", "99999999999"}) {
    SCOPED_TRACE(gender);
    EXPECT_THROW(GuestToXml(Guest(gender)), std::invalid_argument);
  }
}

}  // namespace
