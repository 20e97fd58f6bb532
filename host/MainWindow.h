// What the main window does, whatever draws it: its title, the listener it carries and
// its start and stop lines, and the operator's commands, of which the options, the
// password change and closing ask for the administrator password. The mode's own part
// (handlers, Test, Options) comes in a TModeOperations; the window never looks at the
// mode. Window thread only; SysOption must be set.
#pragma once

#include <string>

#include "host/InterfaceListener.h"
#include "host/MainWindowLayout.h"
#include "host/ModeOperations.h"
#include "server/MessageHandler.h"

// What a view (Qt, Win32) gives the main window's behaviour.
class TMainWindowView {
 public:
  // Appends one line to InfoMemo.
  virtual void AppendInfoLine(const std::string& line) = 0;
  // Sets the window caption and the application title.
  virtual void SetTitle(const std::string& title) = 0;
  // The password prompt, modal over the window: true only after a correct entry.
  virtual bool CheckAdminPassword() = 0;
  // The change-password dialog, modal over the window.
  virtual void ChangeAdminPassword() = 0;
  // The about box of the interface called `title`, modal.
  virtual void ShowAboutBox(const std::string& title) = 0;
  // Asks the window to close; the view then asks FormCloseQuery.
  virtual void RequestClose() = 0;

 protected:
  ~TMainWindowView() = default;
};

class TMainWindow {
 public:
  // `view` and `info_memo` (which the handlers are given) must outlive the window.
  TMainWindow(TModeOperations mode, TMainWindowView& view, TInfoMemo* info_memo);
  // Stops the listener if FormDestroy has not.
  ~TMainWindow() = default;
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Once the view is built: sets the title, then starts the listener (which may show an
  // error box).
  void FormCreate();
  // Before the view goes: stops the listener, ending every open connection.
  void FormDestroy();
  // True exactly when the administrator password is given: every way of closing asks.
  bool FormCloseQuery();

  // Runs `command`; an error it raises reaches the caller (the view shows it).
  void Execute(TMainCommand command);
  void OptionActionExecute();
  void ChangePasswordActionExecute();
  void AboutActionExecute();
  void ExitActionExecute();
  void TestActionExecute();

  const std::string& Title() const { return mode_.title; }
  TInterfaceListener& Listener() { return listener_; }

 private:
  TModeOperations mode_;
  TMainWindowView& view_;
  TInterfaceListener listener_;
};
