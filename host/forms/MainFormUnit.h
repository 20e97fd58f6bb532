// The main window: the one window open for the whole run. It carries the listener of
// the interface mode, shows its start line, and offers the operator's commands; the
// options, the password change and closing ask for the administrator password.
//
// Window thread only. InterfaceMode and SysOption must be set before it is made.
#pragma once

#include <QMainWindow>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

#include "host/MessageHandler.h"
#include "host/forms/InterfaceListener.h"

class QAction;
class QStatusBar;
class QToolBar;

// The text box of the main window, as the request handlers hold it.
class TInfoMemoBox : public QPlainTextEdit, public TInfoMemo {
 public:
  using QPlainTextEdit::QPlainTextEdit;
};

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Makes the handler of the run's mode for one connection, on that connection's thread.
  using TMakeHandler = std::function<std::unique_ptr<TMessageHandler>(TInfoMemo*)>;
  // The Test command of the run's mode; called only while the mode's device or back end
  // is attached. Empty: the command does nothing.
  using TTestAction = std::function<void()>;

  // Builds the window, sets its title and starts the listener (which may show an error
  // box before the window is shown). Sets MainForm.
  TMainForm(TMakeHandler make_handler, TTestAction test_action, QWidget* parent = nullptr);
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

  TTCPServer& TCPServer() { return listener_.TCPServer; }

 signals:
  // The operator gave the password and the window has closed.
  void Closed();

 protected:
  // Closing is allowed exactly when the administrator password is given.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void FormCreate();
  void FormDestroy();
  void StartServer();
  void StopServer();
  // True when the run's mode has its device or back end attached.
  bool ModeObjectAttached() const;

  void OptionActionExecute();
  void ChangePasswordActionExecute();
  void AboutActionExecute();
  void ExitActionExecute();
  void TestActionExecute();

  TMakeHandler make_handler_;
  TTestAction test_action_;
  TInterfaceListener listener_;
};

// The main window of the run; null while there is none. Owner of the password dialogs.
extern TMainForm* MainForm;
