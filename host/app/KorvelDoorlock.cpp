// The door-lock interface server: the host in door-lock mode with the RF key card driver,
// windowed in Qt unless --headless.
#include "doorlock/MyDoorLockUnit.h"
#include "host/app/InterfaceHost.h"
#include "host/app/QtWindows.h"

int main(int argc, char** argv) {
  TInterfaceHostSetup setup;
  setup.mode = TInterfaceMode::Doorlock;
  setup.make_windows = MakeQtWindows;
  setup.make_doorlock = [] { return std::make_unique<TMyDoorLock>(); };
  return RunInterfaceHost(argc, argv, setup);
}
