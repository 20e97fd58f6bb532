// The main window under Win32, built from kMainWindowLayout: the menu bar (its "&" letters
// work with Alt), the flat tool bar with the action images, InfoMemo and the status bar.
// Its commands and every way of closing it (close box, system menu, Alt+F4, Exit) go to
// TMainWindow; an error a command raises is shown as an error box. The end of the Windows
// session (log-off, shut-down) closes it without the password.
//
// Window thread only. SysOption must be set, and a TWin32MessageSink should live on this
// thread so that error boxes show (Win32MessageSink.h).
#pragma once

#include <functional>

#include "host/ModeOperations.h"

// Makes the main window of `mode` and starts its listener (which may show an error box
// first), shows the window centred on the screen and runs the thread's messages until the
// operator has given the password to close it (or a WM_QUIT arrives); then stops the
// listener and destroys the window. When the session ends instead, the system may end the
// process as soon as the window has handled that: the window then stops the listener and
// calls `finish_stop` (the rest of the program's stop) before it lets the session go on,
// and returns afterwards. Throws std::runtime_error when Windows refuses the window.
void RunWin32MainWindow(const TModeOperations& mode, const std::function<void()>& finish_stop);
