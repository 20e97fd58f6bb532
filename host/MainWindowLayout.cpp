/*
 * Fills the main window's layout tables: one action per command with its name, caption and image
 * index, three menus and a tool bar given as lists of commands, and the sizes of the window and
 * its bars. The menus and tool bar name commands only, so a command's caption and image live in
 * one place. MainAction finds that place by searching the same kActions table the layout points
 * to.
 */
#include "host/MainWindowLayout.h"

#include <array>

namespace {

using enum TMainCommand;

// The image indices 0 to 3 are the four cases of ActionPicture in Pictures.cpp; Test's -1 falls
// outside them and gets no picture.
constexpr std::array kActions = {
    TMainActionLayout{Option, "OptionAction", "选项(&O)...", 0},
    TMainActionLayout{ChangePassword, "ChangePasswordAction", "更改管理员密码(&C)", 1},
    TMainActionLayout{About, "AboutAction", "关于(&A)...", 2},
    TMainActionLayout{Exit, "ExitAction", "退出(&X)", 3},
    TMainActionLayout{Test, "TestAction", "测试(&T)", -1},
};

constexpr std::array kFileMenu = {Exit};
constexpr std::array kToolsMenu = {Option, Test, Separator, ChangePassword};
constexpr std::array kHelpMenu = {About};
constexpr std::array kMenus = {
    TMainMenuLayout{"文件(&F)", kFileMenu},
    TMainMenuLayout{"工具(&T)", kToolsMenu},
    TMainMenuLayout{"帮助(&H)", kHelpMenu},
};

constexpr std::array kToolBar = {Option, ChangePassword, Separator, About, Separator, Exit};

}  // namespace

const TMainWindowLayout kMainWindowLayout = {
    .name = "MainForm",
    .width = 873,
    .height = 500,
    .actions = kActions,
    .menus = kMenus,
    .tool_bar_name = "ToolBar1",
    .tool_bar_height = 25,
    .tool_bar = kToolBar,
    .memo_name = "InfoMemo",
    .status_bar_name = "StatusBar1",
    .status_bar_height = 21,
};

// Returns a pointer into the static kActions, so it stays valid for the whole run. Separator has
// no row, so its search ends in null, as would the search for any command without a row.
const TMainActionLayout* MainAction(TMainCommand command) {
  for (const TMainActionLayout& action : kActions)
    if (action.command == command) return &action;
  return nullptr;
}
