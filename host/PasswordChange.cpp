/*
 * Lays out the change-password dialog as a fixed control table and decides what its OK button
 * does. Both entries are trimmed and compared, and a mismatch is refused with an error box. A
 * match is stored through SysOption and saved to disk before the success box appears.
 */
#include "host/PasswordChange.h"

#include <array>

#include "common/Text.h"
#include "host/MessageBox.h"
#include "host/SysOptionUnit.h"

using korvel::ControlKind;
using korvel::ControlLayout;

namespace {
constexpr std::array kControls = {
    ControlLayout{ControlKind::Image, "Image1", "", 28, 24, 48, 48},
    ControlLayout{ControlKind::Label, "Label1", "新密码：", 124, 32, 0, 0},
    ControlLayout{ControlKind::PasswordEdit, "edtPswd", "", 176, 28, 137, 20, 0},
    ControlLayout{ControlKind::Label, "Label2", "新密码确认：", 100, 68, 0, 0},
    ControlLayout{ControlKind::PasswordEdit, "edtConfirmPswd", "", 176, 64, 137, 20, 1},
    ControlLayout{ControlKind::Button, "btnOK", "确定", 154, 116, 73, 23, 2},
    ControlLayout{ControlKind::Button, "btnCancel", "取消", 242, 116, 73, 23, 3},
};
}  // namespace

const korvel::FormLayout kChangePasswordFormLayout = {
    "ChangePasswordForm", "更改管理员密码", 346, 163, "宋体", 12, "btnOK", "btnCancel", kControls};

bool TPasswordChange::btnOKClick(const std::string& password,
                                 const std::string& confirmation) const {
  const std::string trimmed = korvel::Trim(password);
  // The entries are compared after trimming, so " abc" and "abc " count as equal, and abc is what
  // gets stored.
  if (trimmed != korvel::Trim(confirmation)) {
    ShowMessageBox({"您两次输入的密码不一致，请重新输入！", "提示", TMessageIcon::Error});
    return false;
  }
  // SetPassword runs before Save. If Save throws, neither the success box nor the return is
  // reached.
  SysOption->SetPassword(trimmed);
  SysOption->Save();
  ShowMessageBox({"管理员密码更改成功！", "提示", TMessageIcon::Information});
  return true;
}
