/*
 * Keeps the last card written on each channel in a map behind mutex_. A read copies that card and
 * hands its texts out through buffers of the calling thread, so the pointers a caller gets never
 * point into the shared map.
 */
#include "DemoMemberBackEnd.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const char kPassword[] = "123456";

std::string Copy(const char* text) { return text ? text : ""; }

// A null text fits, and Copy keeps it as an empty text.
bool Fits(const char* text) { return !text || std::strlen(text) <= TDemoMember::kMaxText; }

// One text handed out by ReadCard, owned by the calling thread.
using TTextBuffer = std::array<char, TDemoMember::kMaxText + 1>;

// Copies at most kMaxText bytes and ends them with a NUL; the buffer has room for kMaxText + 1.
const char* HandOut(TTextBuffer& buffer, const std::string& text) {
  text.copy(buffer.data(), TDemoMember::kMaxText);
  buffer[std::min(text.size(), TDemoMember::kMaxText)] = '\0';
  return buffer.data();
}

}  // namespace

bool TDemoMember::WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB,
                            const char* ExtraC, int32_t Channel) {
  if (!CardNo || !*CardNo) return false;
  if (!Fits(CardNo) || !Fits(ExtraA) || !Fits(ExtraB) || !Fits(ExtraC)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the channel's whole card; by TCard's member order, ExtraA lands in GuestName, ExtraB
  // in ExpireDate and ExtraC in Score.
  last_by_channel_[Channel] = {CardNo, Copy(ExtraA), Copy(ExtraB), Copy(ExtraC)};
  return true;
}

bool TDemoMember::ReadCard(bool, const char*& CardNo, const char*& Password,
                           const char*& ExpireDate, const char*& GuestName, const char*& Score,
                           int32_t Channel) {
  // The caller copies the texts before this thread reads again.
  thread_local TTextBuffer card_no, expire_date, guest_name, score;
  TCard card;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = last_by_channel_.find(Channel);
    if (found == last_by_channel_.end()) return false;
    // The card is copied under the lock, so the buffers are filled after the lock is released.
    card = found->second;
  }
  CardNo = HandOut(card_no, card.CardNo);
  Password = kPassword;
  ExpireDate = HandOut(expire_date, card.ExpireDate);
  GuestName = HandOut(guest_name, card.GuestName);
  Score = HandOut(score, card.Score);
  return true;
}
