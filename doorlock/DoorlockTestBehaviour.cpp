/*
 * Runs each test-dialog button on the global Doorlock while holding a DoorlockGuard, and skips the
 * step when the guard holds no device. WriteCard instead fills a TCardIssue from the typed texts
 * and passes it with the stored clock to IssueGuestCard.
 */
#include "doorlock/DoorlockTestBehaviour.h"

#include <cstdint>
#include <utility>

#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/CardIssue.h"

namespace {

constexpr char kGuestName[] = "Test";
constexpr char kDateTimeFormat[] = "yyyy-mm-dd hh:nn:ss";

}  // namespace

TDoorlockTestBehaviour::TDoorlockTestBehaviour(TClock now) : now_(std::move(now)) {
  const TDateTime opened = now_();
  // TDateTime counts days here, so 1.0 / 24 is one hour: opened at 10:00, the check-in reads 09:00
  // that day and the check-out 10:00 two days later.
  initial_check_in_ = korvel::FormatDateTime(kDateTimeFormat, opened - 1.0 / 24);
  initial_check_out_ = korvel::FormatDateTime(kDateTimeFormat, opened + 2);
}

void TDoorlockTestBehaviour::OpenPort() const {
  DoorlockGuard device;
  if (device) device->OpenPort();
}

void TDoorlockTestBehaviour::ClosePort() const {
  DoorlockGuard device;
  if (device) device->ClosePort();
}

void TDoorlockTestBehaviour::Beep() const {
  DoorlockGuard device;
  if (device) device->Beep();
}

void TDoorlockTestBehaviour::EraseCard() const {
  DoorlockGuard device;
  if (device) device->EraseCard();
}

std::string TDoorlockTestBehaviour::ReadCard() const {
  int64_t card_no = 0;
  {
    DoorlockGuard device;
    if (device) device->ReadCard(card_no);
  }
  return std::to_string(card_no);
}

bool TDoorlockTestBehaviour::WriteCard(const TDoorlockTestWrite& write) const {
  TCardIssue issue;
  issue.BuildingCode = write.BuildingCode;
  issue.FloorCode = write.FloorCode;
  issue.RoomCode = write.RoomCode;
  issue.GuestName = kGuestName;
  issue.CheckIn = korvel::StrToDateTime(write.CheckIn);
  issue.CheckOut = korvel::StrToDateTime(write.CheckOut);
  issue.IsCopy = write.IsCopy;
  // The new card number is dropped; the caller learns only whether the card was written.
  int64_t card_no = 0;
  return IssueGuestCard(issue, now_, card_no);
}
