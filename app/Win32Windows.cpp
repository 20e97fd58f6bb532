/*
 * Provides the Win32 windowed view. Its member message sink puts message boxes on screen for the
 * view's lifetime. Making the view installs the settings-dialog hook and ending it clears the
 * hook. The main window and test dialogs come from the Win32 forms.
 */
#include "app/Win32Windows.h"

#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/win32/Win32DoorlockForms.h"
#include "host/ModeOperations.h"
#include "host/win32/Win32MainWindow.h"
#include "host/win32/Win32MessageSink.h"
#include "member/win32/Win32MemberForms.h"
#include "platform/Process.h"

namespace {

class TWin32Windows : public TWindowedView {
 public:
  TWin32Windows() { SetSettingsDialog(Win32ShowSettingForm); }
  ~TWin32Windows() override { SetSettingsDialog({}); }
  TWin32Windows(const TWin32Windows&) = delete;
  TWin32Windows& operator=(const TWin32Windows&) = delete;

  std::function<void()> TestDialog(TInterfaceMode mode) const override {
    return Win32TestDialog(mode);
  }

  void RunMainWindow(const TModeOperations& mode,
                     const std::function<void()>& finish_stop) override {
    RunWin32MainWindow(mode, finish_stop);
  }

 private:
  TWin32MessageSink message_sink_;
};

}  // namespace

std::unique_ptr<TWindowedView> MakeWin32Windows(int&, char**) {
  // Done before the view is made, so the console is left before any window or message box appears.
  korvel::platform::LeaveOwnConsole();
  return std::make_unique<TWin32Windows>();
}

std::function<void()> Win32TestDialog(TInterfaceMode mode) {
  switch (mode) {
    case TInterfaceMode::Doorlock:
      return Win32ShowDoorlockTestForm;
    case TInterfaceMode::Member:
      return Win32ShowMemberTestForm;
    case TInterfaceMode::Police:
      break;
  }
  // As in the Qt view, the police mode gets an empty function.
  return {};
}
