// The member-card back-end contract. A host attaches a back end derived from
// TBaseMember through MemberBackEnd before the listener starts; the operations keep
// this order of virtual slots, the fourth being reserved. Texts crossing the contract
// are GBK, zero-terminated; any may be null.
#pragma once

#include <cstdint>

class TBaseMember {
 public:
  virtual ~TBaseMember() = default;

  virtual void ShowSettings() {}
  virtual bool OpenPort() { return false; }
  virtual bool ClosePort() { return false; }
  virtual void Reserved() {}
  virtual bool Beep() { return false; }
  // The texts belong to the caller and are valid during the call only.
  virtual bool WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB,
                         const char* ExtraC, int32_t Channel) {
    (void)CardNo, (void)ExtraA, (void)ExtraB, (void)ExtraC, (void)Channel;
    return false;
  }
  // The five texts handed out belong to the back end and stay valid at least until the
  // caller has copied them; callers set them to null first.
  virtual bool ReadCard(bool ReadFlag, const char*& CardNo, const char*& Password,
                        const char*& ExpireDate, const char*& GuestName, const char*& Score,
                        int32_t Channel) {
    (void)ReadFlag, (void)CardNo, (void)Password, (void)ExpireDate, (void)GuestName, (void)Score;
    (void)Channel;
    return false;
  }
};

// The attached back end; not owned; null when none is attached.
extern TBaseMember* MemberBackEnd;
