// The entry point of an interface host program: the start-up sequence, the main window
// (or the headless loop) and the shutdown sequence, in the server's fixed order.
//
// Start-up: door-lock options from DIR/Option.ini; LogFile (DIR/yyyymmdd.LOG); system
// options; the record store on DIR/Client.mdb; the windows (not headless); the back ends
// and the door-lock device, whose port is opened (result not looked at); the interface
// mode, Doorlock, MemberBackEnd and PoliceBackEnd; then the main window until the
// operator closes it (headless: until SIGINT, SIGTERM or SIGHUP). Shutdown undoes it in
// reverse: the device's port is closed and every object freed, each global cleared.
//
// The sequence itself needs no window toolkit: the windows come in as a TWindowedView
// (app/QtWindows.h on Linux), so a program that only runs headless links none.
//
// The headless host prints "Listening on port N" after the start line once the listener
// has its port (port 0 in Option.ini takes any free one), and a closed standard output
// never ends it. Started by a service manager (systemd, Type=notify), it reports itself
// ready at that moment and stopping when a stop request arrives (platform/ServiceManager.h).
// With --service it runs as the Windows service of that name: headless, its lines and
// message boxes written to the daily log instead, and a failed start-up written there
// too and reported to the service manager as exit code 1.
#pragma once

#include <functional>
#include <memory>

#include "app/WindowedView.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "host/InterfaceMode.h"
#include "member/BaseMemberUnit.h"
#include "police/BasePoliceUnit.h"

struct TInterfaceHostSetup {
  TInterfaceMode mode = TInterfaceMode::Doorlock;
  // The windows of a run without --headless, made once on the main thread with the
  // program's arguments (the toolkit may take its own out of them); the host frees
  // them after the devices. Empty: the program runs only with --headless.
  std::function<std::unique_ptr<TWindowedView>(int& argc, char** argv)> make_windows;
  // Each factory is called once, on the main thread, after the windows exist (so a
  // windowed run may use the toolkit); the host owns and frees what it returns. An empty
  // factory, or a null result, attaches nothing. A back-end factory that throws a
  // std::exception stops the start-up: its message (UTF-8, one line) goes to the daily
  // log and to standard error, and into an error box when windowed; the exit code is 1.
  std::function<std::unique_ptr<TBaseDoorlock>()> make_doorlock;
  std::function<std::unique_ptr<TBaseMember>()> make_member_back_end;
  std::function<std::unique_ptr<TBasePolice>()> make_police_back_end;
};

// Runs the host with the command line of CommandLine.h and returns the exit code:
// 0 after a normal run, 1 when start-up or --init-db fails or the headless listener
// cannot take its port (so that a service manager starts it again), 2 for a bad command
// line or a windowed run of a program without windows.
int RunInterfaceHost(int argc, char** argv, const TInterfaceHostSetup& setup);
