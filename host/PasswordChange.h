// The dialog in which the operator sets a new administrator password: its layout, and
// what "确定" does with the two entries. Window thread only; SysOption must be set.
#pragma once

#include <string>

#include "common/FormLayout.h"

// "更改管理员密码": Image1, Label1, edtPswd, Label2, edtConfirmPswd (both masked), btnOK
// (Enter), btnCancel (Esc).
extern const korvel::FormLayout kChangePasswordFormLayout;

class TPasswordChange {
 public:
  // "确定" with the texts of edtPswd and edtConfirmPswd. Two equal trimmed entries become
  // the password, saved at once to Option.ini; says so and returns true (the dialog then
  // closes with OK). Different entries are refused with a message and false; the dialog
  // stays open with both entries. A failed save throws (the password in memory is
  // already the new one), so the dialog stays open and shows the error.
  bool btnOKClick(const std::string& password, const std::string& confirmation) const;
};

class TFormView;

// Wires a window built from kChangePasswordFormLayout to `change`, for every toolkit: OK
// closes it with TModalResult::OK once the password is stored; Cancel closes it with
// TModalResult::Cancel. An error is shown in an error box and the window stays open. Both
// must outlive the window.
void WirePasswordChange(TFormView& form, const TPasswordChange& change);
