// A member-card back end for tests: records every call and answers as it is told.
// Safe to call from the listener's worker threads while the test reads it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "member/BaseMemberUnit.h"

namespace korvel_test {

// A GBK text as handed to the back end; nullopt for a null pointer.
using Text = std::optional<std::string>;

inline Text Copy(const char* text) { return text ? Text(text) : std::nullopt; }
inline const char* Pointer(const Text& text) { return text ? text->c_str() : nullptr; }

class RecordingMember : public TBaseMember {
 public:
  struct WriteCall {
    Text CardNo, ExtraA, ExtraB, ExtraC;
    int32_t Channel;
  };
  struct ReadCall {
    bool ReadFlag;
    int32_t Channel;
  };

  // Set before the calls. The texts ReadCard hands out are GBK; nullopt hands out null.
  bool WriteResult = true;
  bool ReadResult = true;
  Text CardNo, Password, ExpireDate, GuestName, Score;

  bool OpenPort() override { return Count(open_calls_); }
  bool ClosePort() override { return Count(close_calls_); }
  bool Beep() override { return Count(beep_calls_); }

  bool WriteCard(const char* card_no, const char* extra_a, const char* extra_b, const char* extra_c,
                 int32_t channel) override {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.push_back({Copy(card_no), Copy(extra_a), Copy(extra_b), Copy(extra_c), channel});
    return WriteResult;
  }

  bool ReadCard(bool read_flag, const char*& card_no, const char*& password,
                const char*& expire_date, const char*& guest_name, const char*& score,
                int32_t channel) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reads_.push_back({read_flag, channel});
    card_no = Pointer(CardNo);
    password = Pointer(Password);
    expire_date = Pointer(ExpireDate);
    guest_name = Pointer(GuestName);
    score = Pointer(Score);
    return ReadResult;
  }

  std::vector<WriteCall> Writes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }
  std::vector<ReadCall> Reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }
  // Calls of OpenPort, ClosePort and Beep, in that order.
  std::vector<int> PortCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {open_calls_, close_calls_, beep_calls_};
  }

 private:
  bool Count(int& calls) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++calls;
    return true;
  }

  std::mutex mutex_;
  std::vector<WriteCall> writes_;
  std::vector<ReadCall> reads_;
  int open_calls_ = 0, close_calls_ = 0, beep_calls_ = 0;
};

}  // namespace korvel_test
