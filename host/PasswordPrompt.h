// The administrator password prompt that guards the options, the password change and
// closing the main window: its layout, and what "确定" does with the entry. Window thread
// only; SysOption must be set.
#pragma once

#include <string>

#include "common/FormLayout.h"

// "请输入管理员密码": Image1, Label1, edtPswd (masked), btnOK (Enter), btnCancel (Esc).
extern const korvel::FormLayout kCheckPasswordFormLayout;

class TPasswordPrompt {
 public:
  // "确定" with the text of edtPswd: true when the trimmed entry is the administrator
  // password (the prompt then closes with OK). Otherwise shows "密码错误 ！" and returns
  // false; the view keeps the prompt open, the entry as it is and the focus in edtPswd.
  bool btnOKClick(const std::string& entry) const;
};

class TFormView;

// Wires a window built from kCheckPasswordFormLayout to `prompt`, for every toolkit: OK
// closes it with TModalResult::OK after a correct entry and otherwise puts the focus back
// in edtPswd; Cancel closes it with TModalResult::Cancel. An error is shown in an error
// box. Both must outlive the window.
void WirePasswordPrompt(TFormView& form, const TPasswordPrompt& prompt);
