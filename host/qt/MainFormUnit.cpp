/*
 * Builds the Qt main window from the kMainWindowLayout table and hands all its behaviour to the
 * TMainWindow it owns. Each action's triggered signal runs TMainWindow::Execute with that action's
 * command, and a close request asks TMainWindow::FormCloseQuery. TMainWindow answers through the
 * TMainWindowView overrides, which write to the memo, set the title or call the global password
 * and about dialogs. The memo must exist before TMainWindow is made, and the actions must exist
 * before the menus and the tool bar that list them.
 */
#include "host/qt/MainFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "host/ErrorBox.h"
#include "host/qt/AboutFormUnit.h"
#include "host/qt/ChangePasswordFormUnit.h"
#include "host/qt/CheckPasswordFormUnit.h"
#include "host/qt/HostPictures.h"

TMainForm* MainForm = nullptr;

namespace {

// The view's size is passed on, so the text need not end in a null character.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Maps a layout table's image index to its picture; any index outside 0 to 3 gives an empty icon,
// so the action shows no image.
QIcon ActionImage(int index) {
  switch (index) {
    case 0:
      return OptionImage();
    case 1:
      return ChangePasswordImage();
    case 2:
      return AboutImage();
    case 3:
      return ExitImage();
  }
  return QIcon();
}

}  // namespace

TMainForm::TMainForm(TModeOperations mode, QWidget* parent) : QMainWindow(parent) {
  const TMainWindowLayout& layout = kMainWindowLayout;
  setObjectName(Text(layout.name));
  setWindowIcon(WindowImage());

  InfoMemo = new TInfoMemoBox(this);
  InfoMemo->setObjectName(Text(layout.memo_name));
  setCentralWidget(InfoMemo);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(Text(layout.status_bar_name));
  StatusBar->setFixedHeight(layout.status_bar_height);
  setStatusBar(StatusBar);

  TMainWindowView& view = *this;
  window_ = std::make_unique<TMainWindow>(std::move(mode), view, InfoMemo);
  CreateActions();
  CreateMenus();
  CreateToolBar();

  resize(layout.width, layout.height);
  // Centres the window on the primary screen's available area by moving it by the difference of
  // the two centres; with no primary screen it stays where Qt puts it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // Set before FormCreate, so whatever FormCreate shows can already find this window through
  // MainForm.
  MainForm = this;
  window_->FormCreate();
}

TMainForm::~TMainForm() {
  window_->FormDestroy();
  // Another window may have taken MainForm since, so it is cleared only while it still points
  // here.
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::CreateActions() {
  for (const TMainActionLayout& layout : kMainWindowLayout.actions) {
    auto* action = new QAction(ActionImage(layout.image_index), Text(layout.caption), this);
    action->setObjectName(Text(layout.name));
    const TMainCommand command = layout.command;
    connect(action, &QAction::triggered, this,
            Guarded([this, command] { window_->Execute(command); }));
    actions_[command] = action;
  }
  // at throws std::out_of_range when the layout table has no action for one of these five
  // commands.
  OptionAction = actions_.at(TMainCommand::Option);
  ChangePasswordAction = actions_.at(TMainCommand::ChangePassword);
  AboutAction = actions_.at(TMainCommand::About);
  ExitAction = actions_.at(TMainCommand::Exit);
  TestAction = actions_.at(TMainCommand::Test);
}

void TMainForm::CreateMenus() {
  for (const TMainMenuLayout& layout : kMainWindowLayout.menus) {
    QMenu* menu = menuBar()->addMenu(Text(layout.caption));
    for (TMainCommand item : layout.items) {
      // Separator is a marker in the layout lists, not an action; every other item must have an
      // action from CreateActions, or at throws.
      if (item == TMainCommand::Separator)
        menu->addSeparator();
      else
        menu->addAction(actions_.at(item));
    }
  }
}

void TMainForm::CreateToolBar() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(Text(kMainWindowLayout.tool_bar_name));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setFixedHeight(kMainWindowLayout.tool_bar_height);
  ToolBar->setIconSize(QSize(16, 16));
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  for (TMainCommand item : kMainWindowLayout.tool_bar) {
    if (item == TMainCommand::Separator)
      ToolBar->addSeparator();
    else
      ToolBar->addAction(actions_.at(item));
  }
  addToolBar(Qt::TopToolBarArea, ToolBar);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // When TMainWindow refuses, the event is ignored and the window stays open; Closed is emitted
  // only for a close that is accepted.
  if (!window_->FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

void TMainForm::AppendInfoLine(const std::string& line) {
  InfoMemo->appendPlainText(QString::fromStdString(line));
}

void TMainForm::SetTitle(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
  QCoreApplication::setApplicationName(QString::fromStdString(title));
}

bool TMainForm::CheckAdminPassword() { return ::CheckAdminPassword(); }

void TMainForm::ChangeAdminPassword() { ::ChangeAdminPassword(); }

void TMainForm::ShowAboutBox(const std::string& title) { ::ShowAboutBox(title); }

void TMainForm::RequestClose() { close(); }
