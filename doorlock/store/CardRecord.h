// The record kept of every card written: one row of T_IssueCardRecord, as the card-issue
// sequence hands it to the store and the store hands it to its database side, the
// write-behind and the spool.
#pragma once

#include <cstdint>
#include <string>

#include "common/DateTime.h"

// Its fields are named as the columns.
struct TCardRecord {
  std::string RegisterId;
  std::string CardNo;  // the device's card number as decimal text, "-1" for a failed write
  std::string RoomNo;  // building, floor and room codes joined
  int32_t CardType = 1;
  TDateTime LastCheckInTime = 0;  // the start written on the card
  TDateTime CheckInTime = 0, CheckOutTime = 0;
  bool IsCopy = false;
  std::string GuestName;
  TDateTime OpratingTime = 0;  // when the row was made
};
