// A sample member-card back end for demonstrations: no card reader, only memory. A
// written card is kept for the rest of the run; a read hands out the last card written
// on the same channel (ReadFlag is not looked at), and fails while there is none.
// ExtraA, ExtraB and ExtraC of a write come back as the guest name, the expiry date and
// the score; the password of every card is "123456". Safe from any thread.
#pragma once

#include <list>
#include <map>
#include <mutex>
#include <string>

#include "member/BaseMemberUnit.h"

class TDemoMember : public TBaseMember {
 public:
  bool OpenPort() override { return true; }
  bool ClosePort() override { return true; }
  bool Beep() override { return true; }
  // Fails, keeping nothing, for a null or empty card number.
  bool WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB, const char* ExtraC,
                 int32_t Channel) override;
  // The texts handed out stay valid until the back end is freed.
  bool ReadCard(bool ReadFlag, const char*& CardNo, const char*& Password, const char*& ExpireDate,
                const char*& GuestName, const char*& Score, int32_t Channel) override;

 private:
  struct TCard {
    std::string CardNo, GuestName, ExpireDate, Score;
  };

  std::mutex mutex_;
  // Every card written, never changed or freed while the back end lives, so that a
  // reader may still be copying texts that a later write has superseded.
  std::list<TCard> cards_;
  std::map<int32_t, const TCard*> last_by_channel_;
};
