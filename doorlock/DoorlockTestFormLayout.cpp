/*
 * Sets out the test dialog as data: its caption, client size, font and the controls a view builds
 * the window from. Each control carries the name by which the wiring finds it.
 */
#include "doorlock/DoorlockTestBehaviour.h"

namespace {

using korvel::ControlKind;

// The names must match the ones the wiring uses, such as OpenPortBtn, CardNoTxt and
// IsCopyCheckBox. The last number appears only on buttons, edits and the check box, and each value
// from 0 to 12 is used once. The two date-time edits start empty; the wiring fills them with the
// behaviour's opening stay. The room edits start as "00", "01" and "01".
constexpr korvel::ControlLayout kControls[] = {
    {ControlKind::Button, "OpenPortBtn", "打开串口", 144, 24, 75, 25, 0},
    {ControlKind::Button, "beepBtn", "Beep", 280, 24, 75, 25, 11},
    {ControlKind::Button, "ClosePortBtn", "关闭串口", 424, 24, 75, 25, 1},
    {ControlKind::Label, "Label2", "楼号:", 104, 152, 27, 13},
    {ControlKind::Edit, "RoomBuildingCodeTxt", "00", 160, 152, 71, 21, 5},
    {ControlKind::Label, "Label3", "楼层:", 248, 152, 27, 13},
    {ControlKind::Edit, "RoomFloorCodeTxt", "01", 280, 152, 71, 21, 4},
    {ControlKind::Label, "Label4", "房号:", 392, 152, 27, 13},
    {ControlKind::Edit, "RoomNoTxt", "01", 424, 152, 71, 21, 3},
    {ControlKind::Label, "Label7", "起始时间：", 96, 200, 60, 13},
    {ControlKind::Edit, "CheckInDateTimeTxt", "", 160, 200, 121, 21, 9},
    {ControlKind::Label, "Label8", "到", 304, 200, 12, 13},
    {ControlKind::Edit, "CheckOutDateTimeTxt", "", 336, 200, 121, 21, 10},
    {ControlKind::Button, "WriteCardBtn", "写卡", 424, 248, 75, 25, 7},
    {ControlKind::CheckBox, "IsCopyCheckBox", "复制", 320, 256, 57, 17, 12},
    {ControlKind::Label, "Label1", "卡号", 104, 312, 24, 13},
    {ControlKind::Edit, "CardNoTxt", "", 160, 304, 121, 21, 2},
    {ControlKind::Button, "ReadCardBtn", "读卡", 320, 304, 75, 25, 6},
    {ControlKind::Button, "EraseCardBtn", "销卡", 424, 304, 75, 25, 8},
};

}  // namespace

// No default or cancel button: Enter and Esc press nothing.
const korvel::FormLayout kDoorlockTestFormLayout = {
    .name = "DoorlockTestForm",
    .caption = "测试",
    .client_width = 599,
    .client_height = 394,
    .font_name = "MS Sans Serif",
    .font_pixel_height = 11,
    .controls = kControls,
};
