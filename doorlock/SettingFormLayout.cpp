/*
 * Describes the settings window as data. Each entry gives the control's kind, name, caption and
 * geometry, and the list captions hold their items separated by '\n', which FindListItem splits.
 * kSettingFormLayout ties the controls to the window's name, caption and client size, and to the
 * buttons that act on Enter and Escape.
 */
#include "doorlock/SettingBehaviour.h"

namespace {

using korvel::ControlKind;

constexpr korvel::ControlLayout kControls[] = {
    {ControlKind::Label, "Label1", "门锁类型：", 32, 28, 0, 0},
    {ControlKind::DropDownList, "cbbType", "RF\nIC", 104, 24, 137, 20, 0},
    {ControlKind::Label, "Label2", "端    口：", 32, 64, 0, 0},
    // Editable: a port outside the list, such as a USB serial adapter's device path
    // (/dev/ttyUSB0, /dev/serial/by-id/...), is typed in.
    {ControlKind::ComboBox, "cbbPort",
     "COM1\nCOM2\nCOM3\nCOM4\nCOM5\nCOM6\nCOM7\nCOM8\nCOM9\nCOM10\nCOM11\nCOM12", 104, 60, 137, 20,
     1},
    {ControlKind::Label, "Label3", "酒店标志：", 32, 100, 0, 0},
    {ControlKind::Edit, "edtHotelFlag", "", 104, 96, 137, 20, 2},
    {ControlKind::Button, "btnOK", "确定", 64, 132, 73, 23, 3},
    {ControlKind::Button, "btnCancel", "取消", 152, 132, 73, 23, 4},
};

}  // namespace

// default_button and cancel_button must name entries of kControls. The client size matches the
// fixed 272 by 168 of the Qt settings dialog.
const korvel::FormLayout kSettingFormLayout = {
    .name = "frmSetting",
    .caption = "科维尔门锁接口设置",
    .client_width = 272,
    .client_height = 168,
    .font_name = {},
    .default_button = "btnOK",
    .cancel_button = "btnCancel",
    .controls = kControls,
};
