#include "examples/DemoMemberBackEnd.h"

namespace {

const char kPassword[] = "123456";

std::string Copy(const char* text) { return text ? text : ""; }

}  // namespace

bool TDemoMember::WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB,
                            const char* ExtraC, int32_t Channel) {
  if (!CardNo || !*CardNo) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  cards_.push_back({CardNo, Copy(ExtraA), Copy(ExtraB), Copy(ExtraC)});
  last_by_channel_[Channel] = &cards_.back();
  return true;
}

bool TDemoMember::ReadCard(bool, const char*& CardNo, const char*& Password,
                           const char*& ExpireDate, const char*& GuestName, const char*& Score,
                           int32_t Channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = last_by_channel_.find(Channel);
  if (found == last_by_channel_.end()) return false;
  const TCard& card = *found->second;
  CardNo = card.CardNo.c_str();
  Password = kPassword;
  ExpireDate = card.ExpireDate.c_str();
  GuestName = card.GuestName.c_str();
  Score = card.Score.c_str();
  return true;
}
