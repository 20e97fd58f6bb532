/*
 * Provides the Qt windowed view. Making it builds the QApplication, routes messages into Qt
 * message boxes and sets the settings-dialog hook; ending it clears both hooks again. The main
 * window runs inside the application's event loop, and the test dialog is chosen by mode.
 */
#include "app/QtWindows.h"

#include <QApplication>

#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/qt/DoorlockTestFormUnit.h"
#include "doorlock/qt/SettingForm.h"
#include "host/ModeOperations.h"
#include "host/qt/MainFormUnit.h"
#include "host/qt/QtMessageSink.h"
#include "member/qt/MemberTestFormUnit.h"

namespace {

class TQtWindows : public TWindowedView {
 public:
  TQtWindows(int& argc, char** argv) : app_(argc, argv) {
    InstallQtMessageSink();
    SetSettingsDialog(ShowSettingForm);
  }
  ~TQtWindows() override {
    SetSettingsDialog({});
    SetMessageSink(nullptr);
  }
  TQtWindows(const TQtWindows&) = delete;
  TQtWindows& operator=(const TQtWindows&) = delete;

  std::function<void()> TestDialog(TInterfaceMode mode) const override {
    return QtTestDialog(mode);
  }

  void RunMainWindow(const TModeOperations& mode, const std::function<void()>&) override {
    // The loop ends only on the form's Closed signal, not when the last window closes.
    app_.setQuitOnLastWindowClosed(false);
    TMainForm form(mode);
    QObject::connect(&form, &TMainForm::Closed, &app_, &QCoreApplication::quit);
    form.show();
    app_.exec();
  }

 private:
  QApplication app_;
};

}  // namespace

std::unique_ptr<TWindowedView> MakeQtWindows(int& argc, char** argv) {
  return std::make_unique<TQtWindows>(argc, argv);
}

TMakeWindowedView* KorvelQtWindowsFactory() { return &MakeQtWindows; }

std::function<void()> QtTestDialog(TInterfaceMode mode) {
  switch (mode) {
    case TInterfaceMode::Doorlock:
      return ShowDoorlockTestForm;
    case TInterfaceMode::Member:
      return ShowMemberTestForm;
    case TInterfaceMode::Police:
      break;
  }
  // The police mode has no dialog of its own, so an empty function comes back; calling it would
  // throw std::bad_function_call, so callers test it first.
  return {};
}
