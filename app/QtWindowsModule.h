// The Qt windows of a windowed run, loaded only then: the module korvel-qt-windows.so
// holds the Qt views and links Qt, and the program, which exports its own symbols for it,
// links none of them, so a headless start maps no Qt library at all.
//
// The module is looked for beside the program (the build tree) and then in the library
// folder's korvel/ (an installation).
#pragma once

#include <memory>

#include "app/WindowedView.h"

// Loads the module and makes its windows (MakeQtWindows in QtWindows.h); for
// TInterfaceHostSetup::make_windows. Throws std::runtime_error saying why when the module
// cannot be loaded.
std::unique_ptr<TWindowedView> LoadQtWindows(int& argc, char** argv);
