/*
 * Lays out the administrator password prompt and checks its entry. The trimmed text is matched
 * through SysOption, and only an accepted entry is passed on to HashPlainPassword before the
 * prompt reports success.
 */
#include "host/PasswordPrompt.h"

#include <array>

#include "common/Text.h"
#include "host/MessageBox.h"
#include "host/SysOptionUnit.h"

using korvel::ControlKind;
using korvel::ControlLayout;

namespace {
constexpr std::array kControls = {
    ControlLayout{ControlKind::Image, "Image1", "", 28, 28, 32, 32},
    ControlLayout{ControlKind::Label, "Label1", "密码：", 88, 40, 0, 0},
    ControlLayout{ControlKind::PasswordEdit, "edtPswd", "", 128, 36, 153, 20, 0},
    ControlLayout{ControlKind::Button, "btnOK", "确定", 120, 96, 73, 23, 1},
    ControlLayout{ControlKind::Button, "btnCancel", "取消", 208, 96, 73, 23, 2},
};
}  // namespace

const korvel::FormLayout kCheckPasswordFormLayout = {
    "CheckPasswordForm", "请输入管理员密码", 306, 140, "宋体", 12, "btnOK", "btnCancel", kControls};

bool TPasswordPrompt::btnOKClick(const std::string& entry) const {
  const std::string trimmed = korvel::Trim(entry);
  if (SysOption->PasswordMatches(trimmed)) {
    // This runs only after a match, so the text handed on is known to be the administrator
    // password, trimmed the same way it was matched.
    SysOption->HashPlainPassword(trimmed);
    return true;
  }
  ShowMessageBox({"密码错误 ！", "提示", TMessageIcon::Error});
  return false;
}
