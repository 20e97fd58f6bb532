// The Qt windows of the interface host on Linux: the application object, message boxes
// on screen (QtMessageSink.h), the door-lock settings dialog, the main window and the
// test dialogs of the door-lock and member-card modes.
#pragma once

#include <functional>
#include <memory>

#include "app/WindowedView.h"
#include "host/InterfaceMode.h"

// Makes the QApplication from the program's arguments and installs the windowed hooks;
// for TInterfaceHostSetup::make_windows. Main thread; one at a time.
std::unique_ptr<TWindowedView> MakeQtWindows(int& argc, char** argv);

// MakeQtWindows, as a program that loads these windows as a module finds it
// (QtWindowsModule.h).
extern "C" TMakeWindowedView* KorvelQtWindowsFactory();

// The Qt test dialog of `mode`, shown modally; empty for the police mode. Needs the
// QApplication.
std::function<void()> QtTestDialog(TInterfaceMode mode);
