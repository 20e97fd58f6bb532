// The door-lock device contract: the seven operations through which the rest of the
// door-lock interface drives a card encoder, in slot order. None is abstract: the base
// bodies do nothing, Boolean operations answer false and leave CardNo as it was.
// Devices report encoder failures through their results and never throw for them.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "common/DateTime.h"
#include "host/MessageBox.h"

class TBaseDoorlock {
 public:
  virtual ~TBaseDoorlock() = default;

  virtual void ShowSettings() {}
  virtual bool OpenPort() { return false; }
  virtual void Beep() {}
  virtual bool ClosePort() { return false; }
  // Writes a guest card: the date of StartDate with the time of day of StartTime, and
  // likewise for the end. True: written and CardNo holds its number; false: CardNo -1.
  virtual bool WriteCard(const std::string& RegisterId, const std::string& BuildingCode,
                         const std::string& FloorCode, const std::string& RoomCode,
                         const std::string& GuestName, TDateTime StartDate, TDateTime StartTime,
                         TDateTime EndDate, TDateTime EndTime, bool IsCopy, int64_t& CardNo) {
    (void)RegisterId, (void)BuildingCode, (void)FloorCode, (void)RoomCode, (void)GuestName;
    (void)StartDate, (void)StartTime, (void)EndDate, (void)EndTime, (void)IsCopy, (void)CardNo;
    return false;
  }
  // True: CardNo holds the number read; false: CardNo -1.
  virtual bool ReadCard(int64_t& CardNo) {
    (void)CardNo;
    return false;
  }
  virtual bool EraseCard() { return false; }
};

// The current device; not owned. Set by start-up (or a test) through common/ProgramWide.h,
// null until then.
extern TBaseDoorlock* Doorlock;

// The one way to call the device: holds the device lock for the guard's lifetime, so
// operations from request threads and the window thread never overlap on the encoder.
// A message box the device raises meanwhile is shown once the lock is released, so no
// request waits for the operator. Not re-entrant: one guard at a time per thread.
//   DoorlockGuard device;
//   if (device) device->ReadCard(card_no);
class DoorlockGuard {
 public:
  DoorlockGuard();
  explicit operator bool() const { return Doorlock != nullptr; }
  TBaseDoorlock* operator->() const { return Doorlock; }

 private:
  TMessageDeferral messages_;  // declared first: ends after the lock is released
  std::unique_lock<std::mutex> lock_;
};

// Held across one card issue for a room (room look-up, AddRoom, write, update, card
// record) by the IssueCard request and the test dialog: two copy cards for one room
// cannot both see an empty room, and one issue's steps are one step against every other
// issue for the same room. Issues for different rooms overlap (one's card record is
// written while the next one's card is on the encoder); DoorlockGuard still keeps their
// device calls apart. Take it before the device guard or the record store, and hold
// one at a time per thread. Blocks until no other issue holds the room.
//   const CardIssueLock issuing(room_no);
class CardIssueLock {
 public:
  explicit CardIssueLock(const std::string& RoomNo);
  ~CardIssueLock();
  CardIssueLock(const CardIssueLock&) = delete;
  CardIssueLock& operator=(const CardIssueLock&) = delete;

 private:
  struct TRoom;
  struct TTable;
  static TTable& Table();

  std::string room_no_;
  TRoom* room_;
};
