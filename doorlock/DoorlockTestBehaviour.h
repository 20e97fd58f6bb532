// What the door-lock test dialog does, with no toolkit: the stay it opens with, and one
// call per button on Doorlock (each under DoorlockGuard, so a message the device raises
// is shown once the device lock is released). The dialog's layout is
// kDoorlockTestFormLayout; a view builds the window from it and forwards each click here.
//
// Window thread only; SysOption must be set. While Doorlock is null (the dialog opens only
// with a device set, but the host may clear it meanwhile) the device steps are skipped.
#pragma once

#include <functional>
#include <string>

#include "common/DateTime.h"
#include "common/FormLayout.h"

// The texts of a write, as typed: the three room codes and the two date-times.
struct TDoorlockTestWrite {
  std::string BuildingCode, FloorCode, RoomCode, CheckIn, CheckOut;
  bool IsCopy = false;
};

class TDoorlockTestBehaviour {
 public:
  using TClock = std::function<TDateTime()>;

  // `now` gives the local time; it is taken once here for the opening stay.
  explicit TDoorlockTestBehaviour(TClock now = korvel::Now);

  // "yyyy-mm-dd hh:nn:ss" texts: an hour before the opening time and two days after it.
  const std::string& InitialCheckIn() const { return initial_check_in_; }
  const std::string& InitialCheckOut() const { return initial_check_out_; }

  // Results are not looked at: a port that does not open is reported by the device.
  void OpenPort() const;
  void ClosePort() const;
  void Beep() const;
  void EraseCard() const;
  // The card number as decimal text, whatever the result: "-1" after a failed read.
  std::string ReadCard() const;
  // Issues a card for the typed room and stay (IssueGuestCard), the times as typed (no
  // margins), the registration id empty and the guest name "Test"; true when written.
  // Both texts are read first: one that is no date-time throws before anything is
  // touched. A room code the device refuses throws from the device step.
  bool WriteCard(const TDoorlockTestWrite& write) const;

 private:
  const TClock now_;
  std::string initial_check_in_;
  std::string initial_check_out_;
};

extern const korvel::FormLayout kDoorlockTestFormLayout;

class TFormView;

// Wires a window built from kDoorlockTestFormLayout to `behaviour`, for every toolkit: the
// stay it opens with, each button to its call, a read's card number into CardNoTxt. An
// error a click raises (a date-time text that does not read, a room code the device
// refuses) ends the click and is shown in an error box. Both must outlive the window.
void WireDoorlockTestForm(TFormView& form, const TDoorlockTestBehaviour& behaviour);
