/*
 * The about form's layout as constant data: its controls with their names, texts and positions,
 * which WireAboutBox fills and hooks up at run time.
 */
#include "host/AboutBox.h"

#include <array>

#include "host/InstallSettings.h"

using korvel::ControlKind;
using korvel::ControlLayout;

namespace {
constexpr std::array kControls = {
    ControlLayout{ControlKind::Image, "Image1", "", 12, 12, 0, 0},
    ControlLayout{ControlKind::Label, "lblAppTitle", "", 156, 16, 0, 0},
    ControlLayout{ControlKind::Label, "lblVersion", "版本 " KORVEL_VERSION, 156, 35, 0, 0},
    ControlLayout{ControlKind::Label, "lblCopyright", "版权所有 (C) 2008 澜桥科技", 156, 53, 0, 0},
    ControlLayout{ControlKind::Label, "lblCompany", "澜桥科技有限公司", 156, 72, 0, 0},
    ControlLayout{ControlKind::Memo, "mmo", "", 156, 96, 245, 125, -1, {}, {}, false, true},
    ControlLayout{ControlKind::Button, "btnOK", "确定(&O)", 330, 230, 73, 23, 0},
};
}  // namespace

const korvel::FormLayout kAboutFormLayout = {"AboutForm", "", 413, 262,      "宋体",
                                             12,          {}, {},  kControls};
