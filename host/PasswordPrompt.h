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
