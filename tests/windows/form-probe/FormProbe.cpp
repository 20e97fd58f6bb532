// A Windows program that the Wine window test drives from outside (scripts/test-win32-forms.sh):
// it opens a form built from a small layout table and writes to a file what the form
// reports: the font, where each control landed, each button press, the texts when the form
// closes, and its result.
// Usage: win32-form-probe OUT (keys|plain|message|password|about|masks TABLE)
//   keys:     the table names a default (btnOK) and a cancel button (btnCancel)
//   plain:    the same table with neither, so Enter and Esc press nothing
//   message:  the form's btnOK raises an error message box through ShowMessageBox
//   password: the administrator password prompt (initial password, no Option.ini); each
//             message box and the prompt's answer are written
//   about:    the about box of the door-lock interface
//   masks:    one masked edit, m0, m1, ..., for each case of TABLE, the masked edits'
//             keystrokes (tests/host_forms/masked-edit-keys.tsv); their texts at the end
#include <windows.h>

#include <array>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/FormLayout.h"
#include "common/ProgramWide.h"
#include "host/SysOptionUnit.h"
#include "host/win32/Win32Form.h"
#include "host/win32/Win32HostDialogs.h"
#include "host/win32/Win32MessageSink.h"

using korvel::ControlKind;
using korvel::ControlLayout;
using korvel::FormLayout;

namespace {

constexpr std::array kControls = {
    ControlLayout{ControlKind::Label, "lblName", "姓名：", 16, 20, 0, 0},
    ControlLayout{ControlKind::Edit, "edtName", "", 80, 16, 150, 20, 0},
    ControlLayout{ControlKind::PasswordEdit, "edtPswd", "", 80, 44, 150, 20, 1},
    ControlLayout{ControlKind::GroupBox, "grpKind", "卡类型", 250, 10, 130, 80},
    ControlLayout{ControlKind::RadioButton, "rbGuest", "客人卡", 12, 20, 100, 17, 2, "grpKind"},
    ControlLayout{ControlKind::CheckBox, "chkCopy", "复制卡", 12, 48, 100, 17, 3, "grpKind"},
    ControlLayout{ControlKind::DropDownList, "cbbPort", "COM1\nCOM2", 80, 72, 150, 20, 4},
    ControlLayout{ControlKind::Memo, "mmoNote", "第一行\n第二行", 16, 104, 364, 60, 5},
    ControlLayout{ControlKind::Button, "btnApply", "应用", 132, 180, 73, 23, 6},
    ControlLayout{ControlKind::Button, "btnOK", "确定", 220, 180, 73, 23, 7},
    ControlLayout{ControlKind::Button, "btnCancel", "取消", 307, 180, 73, 23, 8},
};

constexpr FormLayout kKeysForm{"ProbeForm", "窗体探针", 396,         216,      "宋体",
                               12,          "btnOK",    "btnCancel", kControls};
constexpr FormLayout kPlainForm{"ProbeForm", "窗体探针", 396, 216, "宋体", 12, {}, {}, kControls};

FILE* out = nullptr;
HWND shown_form = nullptr;

void Write(const std::string& line) {
  std::fputs((line + "\n").c_str(), out);
  std::fflush(out);
}

std::string Utf8Argument(const wchar_t* argument) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, argument, -1, text.data(), n, nullptr, nullptr);
  text.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
  return text;
}

// Once the form is on screen: where its client area is, for the clicks from outside.
void CALLBACK WriteShown(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  POINT origin{0, 0};
  ::ClientToScreen(shown_form, &origin);
  Write("shown " + std::to_string(origin.x) + " " + std::to_string(origin.y));
}

// The mask of every case in the keystrokes table at `path`.
std::deque<std::string> TableMasks(const wchar_t* path) {
  std::ifstream file{std::filesystem::path(path)};
  std::deque<std::string> masks;
  std::string line;
  while (std::getline(file, line))
    if (!line.empty() && line[0] != '#') masks.push_back(line.substr(0, line.find('\t')));
  return masks;
}

// A form of one masked edit per mask, one beneath the other, that reports their places
// once shown and their texts when it closes.
void RunMaskedEdits(const std::deque<std::string>& masks) {
  std::deque<std::string> names;
  std::vector<ControlLayout> rows;
  for (size_t i = 0; i < masks.size(); ++i) {
    names.push_back("m");
    names.back() += std::to_string(i);
    rows.push_back({ControlKind::MaskEdit,
                    names.back(),
                    "",
                    16,
                    8 + 26 * static_cast<int>(i),
                    200,
                    21,
                    static_cast<int>(i),
                    {},
                    masks[i]});
  }
  const FormLayout layout{"MaskProbe", "掩码探针", 232, 16 + 26 * static_cast<int>(rows.size()),
                          "宋体",      12,         {},  {},
                          rows};
  TWin32Form form(layout);
  for (const ControlLayout& row : rows) {
    RECT place;
    ::GetWindowRect(form.Control(row.name), &place);
    ::MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&place), 2);
    Write("control " + std::string(row.name) + " " + std::to_string(place.left) + " " +
          std::to_string(place.top) + " " + std::to_string(place.right - place.left) + " " +
          std::to_string(place.bottom - place.top));
  }
  shown_form = form.Handle();
  ::SetTimer(nullptr, 0, 50, WriteShown);
  form.ShowModal();
  for (const std::string& name : names) Write("text " + name + " " + form.Text(name));
}

const char* ResultName(TModalResult result) {
  switch (result) {
    case TModalResult::OK:
      return "ok";
    case TModalResult::Cancel:
      return "cancel";
    case TModalResult::None:
      break;
  }
  return "none";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: win32-form-probe OUT (keys|plain|message|password|about|masks TABLE)\n",
               stderr);
    return 2;
  }
  out = ::_wfopen(argv[1], L"wb");
  if (!out) return 2;
  const std::string mode = Utf8Argument(argv[2]);
  TWin32MessageSink message_sink;
  if (mode == "password") {
    TSysOption options(Utf8Argument(argv[1]) + ".ini");
    const TProgramWide options_set(SysOption, &options);
    SetMessageSink([](const TMessage& message) {
      Write("message " + message.caption + " " + message.text + " " +
            (message.icon == TMessageIcon::Error ? "error" : "other"));
      ShowWin32MessageBox(message);
    });
    Write(std::string("password ") + (Win32CheckAdminPassword(nullptr) ? "true" : "false"));
    return 0;
  }
  if (mode == "masks" && argc == 4) {
    RunMaskedEdits(TableMasks(argv[3]));
    std::fclose(out);
    return 0;
  }
  if (mode == "about") {
    Win32ShowAboutBox("澜桥Vexa门锁接口");
    Write("about closed");
    return 0;
  }
  TWin32Form form(mode == "plain" ? kPlainForm : kKeysForm);

  Write("font " + form.FontFace());
  for (const ControlLayout& control : kControls) {
    RECT place;
    ::GetWindowRect(form.Control(control.name), &place);
    ::MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&place), 2);
    Write("control " + std::string(control.name) + " " + std::to_string(place.left) + " " +
          std::to_string(place.top) + " " + std::to_string(place.right - place.left) + " " +
          std::to_string(place.bottom - place.top));
  }
  for (const char* name : {"btnApply", "btnOK", "btnCancel"})
    form.OnClick(name, [name] { Write(std::string("click ") + name); });
  form.OnClick("btnOK", [&form, &mode] {
    Write("click btnOK");
    if (mode == "message") {
      ShowMessageBox({"密码错误 ！", "提示", TMessageIcon::Error});
      Write("message dismissed");
      return;
    }
    form.Close(TModalResult::OK);
  });
  form.OnClick("btnCancel", [&form] {
    Write("click btnCancel");
    form.Close(TModalResult::Cancel);
  });

  shown_form = form.Handle();
  ::SetTimer(nullptr, 0, 50, WriteShown);
  const TModalResult result = form.ShowModal();
  Write("text edtName " + form.Text("edtName"));
  Write("text mmoNote " + form.Text("mmoNote"));
  Write(std::string("result ") + ResultName(result));
  std::fclose(out);
  return 0;
}
