// The main window as data: its commands with their captions and images, its menus, its
// tool bar and the sizes of its parts. Every view builds the window from these tables;
// what a command does is TMainWindow's (MainWindow.h).
#pragma once

#include <span>
#include <string_view>

enum class TMainCommand { Separator, Option, ChangePassword, About, Exit, Test };

struct TMainActionLayout {
  TMainCommand command;
  std::string_view name;
  std::string_view caption;  // UTF-8
  int image_index;           // -1: no image
};

struct TMainMenuLayout {
  std::string_view caption;             // UTF-8
  std::span<const TMainCommand> items;  // TMainCommand::Separator draws a line
};

struct TMainWindowLayout {
  std::string_view name;
  int width, height;  // outer size; the window opens centred on the screen
  std::span<const TMainActionLayout> actions;
  std::span<const TMainMenuLayout> menus;
  std::string_view tool_bar_name;
  int tool_bar_height;                     // a flat bar across the top
  std::span<const TMainCommand> tool_bar;  // each button shows its action's image
  std::string_view memo_name;              // the text box between tool bar and status bar
  std::string_view status_bar_name;
  int status_bar_height;  // no panels
};

extern const TMainWindowLayout kMainWindowLayout;

// The action of `command` in kMainWindowLayout; null for Separator.
const TMainActionLayout* MainAction(TMainCommand command);
