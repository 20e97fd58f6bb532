// The main window on screen: built from kMainWindowLayout (menus, tool bar, InfoMemo,
// status bar); every command and the close request go to TMainWindow, which carries the
// listener. Window thread only. SysOption must be set before it is made.
#pragma once

#include <QMainWindow>
#include <QPlainTextEdit>
#include <map>
#include <memory>

#include "host/MainWindow.h"
#include "host/ModeOperations.h"

class QAction;
class QStatusBar;
class QToolBar;

// The text box of the main window, as the request handlers hold it.
class TInfoMemoBox : public QPlainTextEdit, public TInfoMemo {
 public:
  using QPlainTextEdit::QPlainTextEdit;
};

class TMainForm : public QMainWindow, private TMainWindowView {
  Q_OBJECT

 public:
  // Builds the window for `mode`, sets its title and starts the listener (which may show
  // an error box before the window is shown). Sets MainForm.
  explicit TMainForm(TModeOperations mode, QWidget* parent = nullptr);
  // Stops the listener, ending every open connection. Clears MainForm.
  ~TMainForm() override;

  TInfoMemoBox* InfoMemo;
  QToolBar* ToolBar;
  QStatusBar* StatusBar;
  QAction* OptionAction;
  QAction* ChangePasswordAction;
  QAction* AboutAction;
  QAction* ExitAction;
  QAction* TestAction;

  TInterfaceListener& Listener() { return window_->Listener(); }

 signals:
  // The operator gave the password and the window has closed.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();

  void AppendInfoLine(const std::string& line) override;
  void SetTitle(const std::string& title) override;
  bool CheckAdminPassword() override;
  void ChangeAdminPassword() override;
  void ShowAboutBox(const std::string& title) override;
  void RequestClose() override;

  std::map<TMainCommand, QAction*> actions_;
  std::unique_ptr<TMainWindow> window_;
};

// The main window of the run; null while there is none. Owner of the password dialogs.
extern TMainForm* MainForm;
