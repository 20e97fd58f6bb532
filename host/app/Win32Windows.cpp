/*
 * The windowed view on Windows: it runs the Win32 main window, owns a message sink for its own
 * lifetime, and offers no Test dialog in any mode.
 */
#include "host/app/Win32Windows.h"

#include "host/ModeOperations.h"
#include "host/win32/Win32MainWindow.h"
#include "host/win32/Win32MessageSink.h"
#include "platform/Process.h"

namespace {

class TWin32Windows : public TWindowedView {
 public:
  TWin32Windows() = default;

  std::function<void()> TestDialog(TInterfaceMode mode) const override {
    return Win32TestDialog(mode);
  }

  void RunMainWindow(const TModeOperations& mode) override { RunWin32MainWindow(mode); }

 private:
  TWin32MessageSink message_sink_;
};

}  // namespace

// argc and argv are not used; LeaveOwnConsole runs before the view is made.
std::unique_ptr<TWindowedView> MakeWin32Windows(int&, char**) {
  korvel::platform::LeaveOwnConsole();
  return std::make_unique<TWin32Windows>();
}

std::function<void()> Win32TestDialog(TInterfaceMode) { return {}; }
