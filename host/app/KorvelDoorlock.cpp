// The door-lock interface server: the host in door-lock mode with the RF key card driver,
// windowed in Qt unless --headless; the Windows edition is headless only so far.
#include "doorlock/MyDoorLockUnit.h"
#include "host/app/InterfaceHost.h"
#ifdef KORVEL_QT_WINDOWS
#include "host/app/QtWindows.h"
#endif

int main(int argc, char** argv) {
  TInterfaceHostSetup setup;
  setup.mode = TInterfaceMode::Doorlock;
#ifdef KORVEL_QT_WINDOWS
  setup.make_windows = MakeQtWindows;
#endif
  setup.make_doorlock = [] { return std::make_unique<TMyDoorLock>(); };
  return RunInterfaceHost(argc, argv, setup);
}
