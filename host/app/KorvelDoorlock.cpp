// The door-lock interface server: the host in door-lock mode with the RF key card driver.
#include "doorlock/MyDoorLockUnit.h"
#include "host/app/InterfaceHost.h"

int main(int argc, char** argv) {
  TInterfaceHostSetup setup;
  setup.mode = TInterfaceMode::Doorlock;
  setup.make_doorlock = [] { return std::make_unique<TMyDoorLock>(); };
  return RunInterfaceHost(argc, argv, setup);
}
