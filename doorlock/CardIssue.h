// The one card-issue sequence of the door-lock interface, shared by the PMS's IssueCard
// request and the test dialog: the start of validity (from the store for a copy card,
// from the clock when the native room store is on, else the check-in as given), the
// device write, the room's start kept for later copies and the card record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/DateTime.h"

// What a card is issued for; the times are the period as it goes on the card.
struct TCardIssue {
  std::string RegisterId, BuildingCode, FloorCode, RoomCode, GuestName;
  TDateTime CheckIn = 0, CheckOut = 0;
  bool IsCopy = false;
};

// Issues one card: reads the global SysOption (which must be set), Doorlock and
// DoorlockRecordManager (either may be null: then that step is skipped). `now` gives the
// local time for a start taken from the clock and for the card record. Holds the room's
// CardIssueLock for the whole sequence and DoorlockGuard for the write alone. True when
// the card was written; CardNo is as the device left it (-1 on a failed write, untouched
// without a device). Any thread may call it; what the device throws (a room code it
// refuses) ends the sequence there and is passed on.
bool IssueGuestCard(const TCardIssue& issue, const std::function<TDateTime()>& now,
                    int64_t& CardNo);
