// The door-lock interface server: the host in door-lock mode with the RF key card driver,
// windowed unless --headless: Qt windows on Linux, loaded only for a windowed run, Win32
// windows on Windows.
#include "app/InterfaceHost.h"
#include "doorlock/MyDoorLockUnit.h"
#ifdef KORVEL_QT_WINDOWS_MODULE
#include "app/QtWindowsModule.h"
#endif
#ifdef KORVEL_WIN32_WINDOWS
#include "app/Win32Windows.h"
#endif

int main(int argc, char** argv) {
  TInterfaceHostSetup setup;
  setup.mode = TInterfaceMode::Doorlock;
#ifdef KORVEL_QT_WINDOWS_MODULE
  setup.make_windows = LoadQtWindows;
#endif
#ifdef KORVEL_WIN32_WINDOWS
  setup.make_windows = MakeWin32Windows;
#endif
  setup.make_doorlock = [] { return std::make_unique<TMyDoorLock>(); };
  return RunInterfaceHost(argc, argv, setup);
}
