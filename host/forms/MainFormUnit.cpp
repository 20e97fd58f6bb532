/*
 * Builds the main window around a TInfoMemoBox that the listener writes its lines into, plus a
 * status bar and one set of actions shared by the menus and the tool bar. Construction sets
 * MainForm, titles the window from the interface mode and starts the listener; destruction stops
 * it and clears MainForm. Options, password change and Exit all pass through CheckAdminPassword,
 * Exit because close() runs closeEvent.
 */
#include "host/forms/MainFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "doorlock/BaseDoorlockUnit.h"
#include "host/InterfaceMode.h"
#include "host/forms/AboutFormUnit.h"
#include "host/forms/ChangePasswordFormUnit.h"
#include "host/forms/CheckPasswordFormUnit.h"
#include "host/ErrorBox.h"
#include "host/forms/HostPictures.h"
#include "member/BaseMemberUnit.h"
#include "police/BasePoliceUnit.h"

TMainForm* MainForm = nullptr;

// listener_ is declared after make_handler_, so the factory already exists when the listener takes
// its lambda; both lambdas read InfoMemo only once the listener runs, and FormCreate starts it
// after InfoMemo is made.
TMainForm::TMainForm(TMakeHandler make_handler, TTestAction test_action, QWidget* parent)
    : QMainWindow(parent),
      make_handler_(std::move(make_handler)),
      test_action_(std::move(test_action)),
      listener_([this] { return make_handler_(InfoMemo); },
                [this](const std::string& line) {
                  InfoMemo->appendPlainText(QString::fromStdString(line));
                }) {
  setObjectName("MainForm");
  setWindowIcon(WindowImage());

  InfoMemo = new TInfoMemoBox(this);
  InfoMemo->setObjectName("InfoMemo");
  setCentralWidget(InfoMemo);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar1");
  StatusBar->setFixedHeight(21);
  setStatusBar(StatusBar);

  CreateActions();
  CreateMenus();
  CreateToolBar();

  // Centres the window: with an available area of 1920 x 1040 at (0,0) the centres are (959,519)
  // and (436,249), so the top-left corner lands at (523,270).
  resize(873, 500);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  MainForm = this;
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
  // Cleared only while it still points here, so destroying another TMainForm leaves the registered
  // one in place.
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::CreateActions() {
  const auto make = [this](const char* name, const char* caption, const QIcon& icon,
                           void (TMainForm::*handler)()) {
    auto* action = new QAction(icon, caption, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    return action;
  };
  OptionAction =
      make("OptionAction", "选项(&O)...", OptionImage(), &TMainForm::OptionActionExecute);
  ChangePasswordAction = make("ChangePasswordAction", "更改管理员密码(&C)", ChangePasswordImage(),
                              &TMainForm::ChangePasswordActionExecute);
  AboutAction = make("AboutAction", "关于(&A)...", AboutImage(), &TMainForm::AboutActionExecute);
  ExitAction = make("ExitAction", "退出(&X)", ExitImage(), &TMainForm::ExitActionExecute);
  TestAction = make("TestAction", "测试(&T)", QIcon(), &TMainForm::TestActionExecute);
}

void TMainForm::CreateMenus() {
  QMenu* file = menuBar()->addMenu("文件(&F)");
  file->addAction(ExitAction);
  QMenu* tools = menuBar()->addMenu("工具(&T)");
  tools->addAction(OptionAction);
  tools->addAction(TestAction);
  tools->addSeparator();
  tools->addAction(ChangePasswordAction);
  QMenu* help = menuBar()->addMenu("帮助(&H)");
  help->addAction(AboutAction);
}

void TMainForm::CreateToolBar() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar1");
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setFixedHeight(25);
  ToolBar->setIconSize(QSize(16, 16));
  // Right-clicking the tool bar opens no menu; as it is neither movable nor floatable, the
  // operator cannot hide it or drag it away.
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar->addAction(OptionAction);
  ToolBar->addAction(ChangePasswordAction);
  ToolBar->addSeparator();
  ToolBar->addAction(AboutAction);
  ToolBar->addSeparator();
  ToolBar->addAction(ExitAction);
  addToolBar(Qt::TopToolBarArea, ToolBar);
}

void TMainForm::FormCreate() {
  // Dates and times are formatted by common/DateTime, which always speaks
  // "yyyy-MM-dd hh:mm:ss", whatever the system's regional settings say.
  const QString title = QString::fromStdString(InterfaceTitle(InterfaceMode));
  setWindowTitle(title);
  QCoreApplication::setApplicationName(title);
  StartServer();
}

void TMainForm::FormDestroy() { StopServer(); }

void TMainForm::StartServer() { listener_.StartServer(); }

void TMainForm::StopServer() { listener_.StopServer(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  // A cancelled or failed prompt ignores the event and the window stays open; Closed is emitted
  // only after accept, so its receivers run only for a real close.
  if (!CheckAdminPassword()) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

bool TMainForm::ModeObjectAttached() const {
  switch (InterfaceMode) {
    case TInterfaceMode::Doorlock:
      return Doorlock != nullptr;
    case TInterfaceMode::Police:
      return PoliceBackEnd != nullptr;
    case TInterfaceMode::Member:
      return MemberBackEnd != nullptr;
  }
  return false;
}

void TMainForm::OptionActionExecute() {
  // The password is asked before the attachment check, so without a device or back end the
  // operator still sees the prompt and then nothing happens.
  if (!CheckAdminPassword() || !ModeObjectAttached()) return;
  // No device guard here: the settings dialog is modal, and the device takes the guard
  // itself around what it changes.
  switch (InterfaceMode) {
    case TInterfaceMode::Doorlock:
      Doorlock->ShowSettings();
      break;
    case TInterfaceMode::Police:
      PoliceBackEnd->ShowSettings();
      break;
    case TInterfaceMode::Member:
      MemberBackEnd->ShowSettings();
      break;
  }
}

void TMainForm::ChangePasswordActionExecute() {
  if (CheckAdminPassword()) ChangeAdminPassword();
}

void TMainForm::AboutActionExecute() { ShowAboutBox(); }

// close() goes through closeEvent, so Exit asks for the password just as the close box does.
void TMainForm::ExitActionExecute() { close(); }

void TMainForm::TestActionExecute() {
  // Test asks for no password; it runs only with a non-empty test_action_ and an attached device
  // or back end.
  if (test_action_ && ModeObjectAttached()) test_action_();
}
