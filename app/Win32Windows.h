// The Win32 windows of the interface host on Windows: message boxes on screen
// (Win32MessageSink.h), the main window (Win32MainWindow.h), and the door-lock settings
// dialog and the test dialogs of the door-lock and member-card modes.
#pragma once

#include <functional>
#include <memory>

#include "app/WindowedView.h"
#include "host/InterfaceMode.h"

// Leaves a console made for this process alone (a start from Explorer), shows message
// boxes on screen and installs the windowed hooks; for TInterfaceHostSetup::make_windows.
// Main thread; one at a time.
std::unique_ptr<TWindowedView> MakeWin32Windows(int& argc, char** argv);

// The Win32 test dialog of `mode`, shown modally; empty for the police mode.
std::function<void()> Win32TestDialog(TInterfaceMode mode);
