// The main window under Win32, built from kMainWindowLayout: the menu bar (its "&" letters
// work with Alt), the flat tool bar with the action images, InfoMemo and the status bar.
// Its commands and every way of closing it (close box, system menu, Alt+F4, Exit) go to
// TMainWindow; an error a command raises is shown as an error box.
//
// Window thread only. SysOption must be set, and a TWin32MessageSink should live on this
// thread so that error boxes show (Win32MessageSink.h).
#pragma once

#include "host/ModeOperations.h"

// Makes the main window of `mode` and starts its listener (which may show an error box
// first), shows the window centred on the screen and runs the thread's messages until the
// operator has given the password to close it (or a WM_QUIT arrives); then stops the
// listener and destroys the window. Throws std::runtime_error when Windows refuses the
// window.
void RunWin32MainWindow(const TModeOperations& mode);
