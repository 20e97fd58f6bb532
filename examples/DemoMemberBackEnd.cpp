#include "DemoMemberBackEnd.h"

namespace {

const char kPassword[] = "123456";

std::string Copy(const char* text) { return text ? text : ""; }

}  // namespace

bool TDemoMember::WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB,
                            const char* ExtraC, int32_t Channel) {
  if (!CardNo || !*CardNo) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  last_by_channel_[Channel] = {CardNo, Copy(ExtraA), Copy(ExtraB), Copy(ExtraC)};
  return true;
}

bool TDemoMember::ReadCard(bool, const char*& CardNo, const char*& Password,
                           const char*& ExpireDate, const char*& GuestName, const char*& Score,
                           int32_t Channel) {
  // The caller copies the texts before this thread reads again.
  thread_local TCard handed_out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = last_by_channel_.find(Channel);
    if (found == last_by_channel_.end()) return false;
    handed_out = found->second;
  }
  CardNo = handed_out.CardNo.c_str();
  Password = kPassword;
  ExpireDate = handed_out.ExpireDate.c_str();
  GuestName = handed_out.GuestName.c_str();
  Score = handed_out.Score.c_str();
  return true;
}
