/*
 * Implements the test dialog's calls on top of CallBackEnd, which skips the call when no back end
 * is attached and holds the back end's message boxes until it returns. Texts go to the back end as
 * GBK and come back as UTF-8.
 */
#include "member/MemberTestBehaviour.h"

#include "common/Text.h"
#include "host/MessageBox.h"
#include "member/BaseMemberUnit.h"

namespace {

constexpr std::string_view kHotelCard = "酒店会员卡";

// A null text from the back end becomes an empty string.
std::string FromBackEnd(const char* gbk) { return gbk ? korvel::GbkToUtf8(gbk) : std::string(); }

// Runs `call` on the attached back end with the messages it raises held until it returns.
template <class Call>
void CallBackEnd(Call call) {
  if (!MemberBackEnd) return;
  // Its lifetime covers the call and ends when the call returns or throws, so the held messages
  // are let out only after the back end is done.
  const TMessageDeferral after_the_call;
  call(*MemberBackEnd);
}

}  // namespace

int32_t TMemberTestBehaviour::Channel(std::string_view channel_text) {
  // Exact comparison: the combo box's second item, or a typed text with a trailing space, gives
  // 11.
  return channel_text == kHotelCard ? -1 : 11;
}

void TMemberTestBehaviour::OpenPort() const {
  CallBackEnd([](TBaseMember& back_end) { back_end.OpenPort(); });
}

void TMemberTestBehaviour::ClosePort() const {
  CallBackEnd([](TBaseMember& back_end) { back_end.ClosePort(); });
}

void TMemberTestBehaviour::Beep() const {
  CallBackEnd([](TBaseMember& back_end) { back_end.Beep(); });
}

TMemberCardShown TMemberTestBehaviour::ReadCard(std::string_view channel_text) const {
  TMemberCardShown shown;
  CallBackEnd([&](TBaseMember& back_end) {
    // Each out-parameter starts null, so one the back end leaves unset reads as empty; only the
    // card number and password are kept.
    const char* card_no = nullptr;
    const char* password = nullptr;
    const char* expire_date = nullptr;
    const char* guest_name = nullptr;
    const char* score = nullptr;
    back_end.ReadCard(false, card_no, password, expire_date, guest_name, score,
                      Channel(channel_text));
    shown = {FromBackEnd(card_no), FromBackEnd(password)};
  });
  return shown;
}

void TMemberTestBehaviour::WriteCard(std::string_view card_no,
                                     std::string_view channel_text) const {
  // Converted before the call so that gbk lives across it, since the pointer passed points into
  // it. An empty box gives an empty string and so a null card number.
  const std::string gbk = korvel::Utf8ToGbk(std::string(card_no));
  CallBackEnd([&](TBaseMember& back_end) {
    back_end.WriteCard(gbk.empty() ? nullptr : gbk.c_str(), nullptr, nullptr, nullptr,
                       Channel(channel_text));
  });
}
