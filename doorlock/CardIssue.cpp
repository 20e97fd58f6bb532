/*
 * Runs one card issue under the room's CardIssueLock. It picks the start of validity, writes the
 * card while holding the device guard, keeps a new card's start for later copies and saves the
 * issue record.
 */
#include "doorlock/CardIssue.h"

#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "host/SysOptionUnit.h"

bool IssueGuestCard(const TCardIssue& issue, const std::function<TDateTime()>& now,
                    int64_t& CardNo) {
  const TSysOption& options = *SysOption;
  // The room's key is the three codes joined as written: "1", "02" and "15" give "10215".
  const std::string room_no = issue.BuildingCode + issue.FloorCode + issue.RoomCode;

  // One issue at a time for the room: a copy card must not see the room empty while
  // another issue is between its look-up and its AddRoom or update.
  const CardIssueLock issuing(room_no);
  TDoorlockRecordManager* const store = DoorlockRecordManager;
  TDateTime start = issue.CheckIn;
  // A copy card reuses the room's stored start. A 0 result, or having no store, means nothing is
  // known, so the start is taken from the clock and stored. For example, at 14:00 with
  // DelayMinutes 5 the start is 13:55.
  if (options.UseNativeDoorlockDb && issue.IsCopy) {
    start = store ? store->GetLastCheckInTime(room_no) : 0;
    if (start == 0) {
      start = korvel::AddMinutes(now(), -int64_t{options.DelayMinutes});
      if (store) store->AddRoom(room_no, start);
    }
  } else if (options.UseNativeDoorlockDb) {
    start = korvel::AddMinutes(now(), -int64_t{options.DelayMinutes});
  }

  bool written = false;
  {
    DoorlockGuard device;
    if (device)
      written = device->WriteCard(issue.RegisterId, issue.BuildingCode, issue.FloorCode,
                                  issue.RoomCode, issue.GuestName, start, start, issue.CheckOut,
                                  issue.CheckOut, issue.IsCopy, CardNo);
  }
  // Only a written new card moves the room's start; a copy has already used it.
  if (store && written && options.UseNativeDoorlockDb && !issue.IsCopy)
    store->UpdateLastCheckInTime(room_no, start);
  // The record is saved even when the write fails, with CardNo at -1, or untouched if there is no
  // device.
  if (store && options.SaveDoorlockRecord)
    store->AddIssueCardRecord({.RegisterId = issue.RegisterId,
                               .CardNo = std::to_string(CardNo),
                               .RoomNo = room_no,
                               .CardType = 1,
                               .LastCheckInTime = start,
                               .CheckInTime = issue.CheckIn,
                               .CheckOutTime = issue.CheckOut,
                               .IsCopy = issue.IsCopy,
                               .GuestName = issue.GuestName,
                               .OpratingTime = now()});
  return written;
}
