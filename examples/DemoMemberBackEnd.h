// A sample member-card back end for demonstrations: no card reader, only memory. It
// keeps the last card written on each channel; a read hands out that card (ReadFlag is
// not looked at), and fails while there is none. ExtraA, ExtraB and ExtraC of a write
// come back as the guest name, the expiry date and the score; the password of every
// card is "123456". Safe from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "member/BaseMemberUnit.h"

class TDemoMember : public TBaseMember {
 public:
  bool OpenPort() override { return true; }
  bool ClosePort() override { return true; }
  bool Beep() override { return true; }
  // The longest text a card keeps, in bytes.
  static constexpr size_t kMaxText = 255;
  // Fails, keeping nothing, for a null or empty card number or a text longer than
  // kMaxText.
  bool WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB, const char* ExtraC,
                 int32_t Channel) override;
  // The texts handed out live in a buffer of the calling thread, so they stay valid
  // until that thread's next ReadCard, however many cards are written meanwhile. The
  // buffer is plain characters: a thread_local object with a destructor (std::string)
  // is unsafe on Windows, where the MinGW-w64 runtime destroys it only after freeing
  // its storage.
  bool ReadCard(bool ReadFlag, const char*& CardNo, const char*& Password, const char*& ExpireDate,
                const char*& GuestName, const char*& Score, int32_t Channel) override;

 private:
  struct TCard {
    std::string CardNo, GuestName, ExpireDate, Score;
  };

  std::mutex mutex_;
  std::map<int32_t, TCard> last_by_channel_;
};
