// A window's layout as data: what each control is, its name, its caption, its place and size
// in pixels and where Tab visits it. The tables are declared once, next to each window's
// behaviour class; every view (Qt on Linux, Win32 on Windows) builds its window from them,
// so a caption or a position is never written twice. Plain constant data, no toolkit.
#pragma once

#include <span>
#include <string_view>

namespace korvel {

enum class ControlKind {
  Label,
  Edit,
  PasswordEdit,  // an edit that shows every character as "*"
  MaskEdit,      // an edit that takes only what `ControlLayout::mask` allows
  Memo,          // a multi-line edit
  Button,
  CheckBox,
  RadioButton,
  ComboBox,      // an editable combo box; `caption` holds the items, '\n' between them
  DropDownList,  // a combo box that takes no free text; items as for ComboBox
  GroupBox,
  Image,
};

struct ControlLayout {
  ControlKind kind;
  std::string_view name;         // the control's name; views and tests find controls by it
  std::string_view caption;      // UTF-8: caption, initial text or items
  int left, top, width, height;  // pixels, in the client area of `parent`; a width and height
                                 // of 0 size the control to its caption (labels, pictures)
  int tab_order = -1;            // place in the Tab sequence; -1: Tab does not stop here
  std::string_view parent = {};  // name of the group box that holds it; empty: the window
  std::string_view mask = {};    // MaskEdit only: the edit mask as the window's table gives it,
                                 // "characters;keep literals;blank", e.g. "!99:99;0;_"
  bool enabled = true;
  bool vertical_scroll_bar = false;  // Memo only: a vertical scroll bar always shown
};

struct FormLayout {
  std::string_view name;
  std::string_view caption;  // UTF-8 title bar text
  int client_width, client_height;
  std::string_view font_name;            // empty: the view's default dialog font
  int font_pixel_height = 0;             // 0: the view's default size
  std::string_view default_button = {};  // pressed by Enter; empty: Enter presses nothing
  std::string_view cancel_button = {};   // pressed by Esc; empty: Esc presses nothing
  std::span<const ControlLayout> controls;
};

}  // namespace korvel
