/*
 * Connects the view to the mode's operations and the listener: creation sets the title and starts
 * listening, destruction stops it, and each command either asks for the administrator password
 * first or runs at once.
 */
#include "host/MainWindow.h"

TMainWindow::TMainWindow(TModeOperations mode, TMainWindowView& view, TInfoMemo* info_memo)
    : mode_(std::move(mode)),
      view_(view),
      listener_(mode_, info_memo, [this](const std::string& line) { view_.AppendInfoLine(line); }) {
}

void TMainWindow::FormCreate() {
  // Dates and times are formatted by common/DateTime, which always speaks
  // "yyyy-MM-dd hh:mm:ss", whatever the system's regional settings say.
  view_.SetTitle(mode_.title);
  listener_.StartServer();
}

void TMainWindow::FormDestroy() { listener_.StopServer(); }

bool TMainWindow::FormCloseQuery() { return view_.CheckAdminPassword(); }

void TMainWindow::Execute(TMainCommand command) {
  switch (command) {
    case TMainCommand::Option:
      return OptionActionExecute();
    case TMainCommand::ChangePassword:
      return ChangePasswordActionExecute();
    case TMainCommand::About:
      return AboutActionExecute();
    case TMainCommand::Exit:
      return ExitActionExecute();
    case TMainCommand::Test:
      return TestActionExecute();
    case TMainCommand::Separator:
      return;
  }
}

void TMainWindow::OptionActionExecute() {
  // A mode with no settings function still asks for the password, then does nothing.
  if (view_.CheckAdminPassword() && mode_.settings) mode_.settings();
}

void TMainWindow::ChangePasswordActionExecute() {
  if (view_.CheckAdminPassword()) view_.ChangeAdminPassword();
}

void TMainWindow::AboutActionExecute() { view_.ShowAboutBox(mode_.title); }

void TMainWindow::ExitActionExecute() { view_.RequestClose(); }

void TMainWindow::TestActionExecute() {
  if (mode_.test) mode_.test();
}
