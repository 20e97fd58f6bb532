/*
 * Describes the test dialog's window as data: eleven controls with their names, captions and
 * placements, plus the caption, size and font of the dialog. Views build the window from this
 * table and find controls by these names.
 */
#include "member/MemberTestBehaviour.h"

namespace {

using korvel::ControlKind;

// The combo box's items are one newline-separated text. Its first item is exactly the text that
// Channel maps to -1, and the second maps to 11.
constexpr korvel::ControlLayout kControls[] = {
    {ControlKind::Button, "OpenPortBtn", "打开串口", 24, 16, 75, 25, 0},
    {ControlKind::Button, "beepBtn", "Beep", 160, 16, 75, 25, 1},
    {ControlKind::Button, "ClosePortBtn", "关闭串口", 296, 16, 75, 25, 2},
    {ControlKind::Label, "Label3", "类型", 94, 83, 0, 0},
    {ControlKind::ComboBox, "ChannelCmb", "酒店会员卡\n澜桥联盟卡", 150, 77, 169, 21, 3},
    {ControlKind::Label, "Label1", "卡号", 94, 133, 0, 0},
    {ControlKind::Edit, "CardNoEdit", "", 150, 125, 169, 21, 4},
    {ControlKind::Label, "Label2", "密码:", 94, 173, 0, 0},
    {ControlKind::Edit, "PasswordEdit", "", 150, 165, 169, 21, 5},
    {ControlKind::Button, "ReadCardBtn", "读卡", 118, 221, 75, 25, 6},
    {ControlKind::Button, "WriteCardBtn", "写卡", 238, 221, 75, 25, 7},
};

}  // namespace

// No default or cancel button: Enter and Esc press nothing.
const korvel::FormLayout kMemberTestFormLayout = {
    .name = "MemberTestForm",
    .caption = "测试",
    .client_width = 441,
    .client_height = 311,
    .font_name = "MS Sans Serif",
    .font_pixel_height = 11,
    .controls = kControls,
};
