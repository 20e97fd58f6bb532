/*
 * Describes the card tool's one window as constant data: each control's kind, name, initial text,
 * position and size, plus the masks of the masked edits. The full edition's layout holds all of
 * kControls. The plain edition's layout holds the same array without its last entry and uses the
 * caption Form1. CardToolLayout hands out references to these constants, which live for the whole
 * program.
 */
#include <span>

#include "cardtool/CardToolBehaviour.h"

namespace {

using korvel::ControlKind;

// These strings go unchanged to the view and to TypedCharacters, which reads the part before the
// first ';' as the positions.
constexpr char kHotelCodeMask[] = "!AA AA AA;0;_";
constexpr char kValidityMask[] = "!99/99/99 99:99:99;0;_";
constexpr char kPeriodMask[] = "!99:99;0;_";

// The port selector comes last: the plain edition's window is the others alone.
constexpr korvel::ControlLayout kControls[] = {
    {ControlKind::Label, "Label12", "卡类型:", 32, 24, 0, 0},
    {ControlKind::Edit, "Edit0", "01", 88, 24, 97, 21, 0},
    {ControlKind::Label, "Label1", "酒店代码:", 32, 56, 0, 0},
    {ControlKind::MaskEdit, "Edit1", "123456", 88, 55, 97, 21, 1, {}, kHotelCodeMask},
    {ControlKind::Label, "Label2", "区域号:", 208, 56, 0, 0},
    {ControlKind::Edit, "Edit2", "00", 256, 56, 97, 21, 2},
    {ControlKind::Label, "Label3", "楼层:", 368, 56, 0, 0},
    {ControlKind::Edit, "Edit3", "01", 400, 56, 97, 21, 3},
    {ControlKind::Label, "Label4", "房号:", 504, 56, 0, 0},
    {ControlKind::Edit, "Edit4", "01", 536, 56, 97, 21, 4},
    {ControlKind::Label, "Label5", "卡序号:", 32, 96, 0, 0},
    {ControlKind::Edit, "Edit5", "01", 88, 96, 97, 21, 5},
    {ControlKind::Label, "Label6", "终止标识:", 192, 96, 0, 0},
    {ControlKind::Edit, "Edit6", "00", 256, 96, 97, 21, 6},
    {ControlKind::Label, "Label7", "起始时间：", 32, 144, 0, 0},
    {ControlKind::MaskEdit, "EDIT7", "", 96, 144, 113, 21, 7, {}, kValidityMask},
    {ControlKind::Label, "Label8", "到", 216, 144, 0, 0},
    {ControlKind::MaskEdit, "EDIT8", "", 240, 144, 113, 21, 8, {}, kValidityMask},
    {ControlKind::Label, "Label9", "有效时段:", 32, 192, 0, 0},
    {ControlKind::MaskEdit, "Edit9", "0000", 96, 192, 57, 21, 9, {}, kPeriodMask},
    {ControlKind::Label, "Label10", "至", 160, 192, 0, 0},
    {ControlKind::MaskEdit, "edit10", "2359", 184, 192, 57, 21, 10, {}, kPeriodMask},
    {ControlKind::Label, "Label11", "延续楼层/子房号:", 32, 232, 0, 0},
    {ControlKind::Edit, "Edit11", "00", 136, 232, 97, 21, 11},
    {ControlKind::Label, "lstexesta", "", 32, 264, 480, 16},
    {ControlKind::Button, "butOpen", "打开串口", 536, 96, 75, 25, 13},
    {ControlKind::Button, "butBeep", "Beep", 536, 144, 75, 25, 14, {}, {}, false},
    {ControlKind::Button, "butWr", "制卡", 536, 184, 75, 25, 15, {}, {}, false},
    {ControlKind::Button, "butRD", "读卡", 536, 224, 75, 25, 16, {}, {}, false},
    {ControlKind::Button, "butClose", "EXIT", 536, 264, 75, 25, 17},
    {ControlKind::ComboBox, "ComboBox1", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 451, 99, 73, 21, 12},
};

// No default or cancel button: Enter and Esc press nothing.
constexpr korvel::FormLayout Layout(std::string_view caption,
                                    std::span<const korvel::ControlLayout> controls) {
  // Every value but the caption and the controls is shared by both editions: a 696 by 346 client
  // area in an 11-pixel font.
  return {.name = "Form1",
          .caption = caption,
          .client_width = 696,
          .client_height = 346,
          .font_name = "MS Sans Serif",
          .font_pixel_height = 11,
          .controls = controls};
}

constexpr korvel::FormLayout kFullLayout = Layout("科维尔07测试工具", kControls);
// kControls has 31 entries, and first(30) keeps all but ComboBox1; the span views the same array
// and copies nothing.
constexpr korvel::FormLayout kPlainLayout =
    Layout("Form1", std::span(kControls).first(std::size(kControls) - 1));

}  // namespace

// Any edition other than Full gets the plain layout; the returned reference stays valid because
// both layouts are namespace-scope constants.
const korvel::FormLayout& CardToolLayout(TToolEdition edition) {
  return edition == TToolEdition::Full ? kFullLayout : kPlainLayout;
}
