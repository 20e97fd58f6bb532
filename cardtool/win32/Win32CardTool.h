// The Win32 view of the card test tool's one window, built from CardToolLayout(edition):
// each click hands TCardTool the fields as typed (a masked edit's typed characters alone),
// then shows the status line, the buttons' enabled state and the fields a read returns.
// An error a click raises is shown through ShowToolError, captioned `program_name`. The
// port is closed when the window closes, by EXIT or by the close box.
#pragma once

#include <string>

#include "cardtool/CardToolBehaviour.h"

// Shows the window and returns when it has closed. Window thread only (the thread runs
// the window's messages meanwhile). Throws std::runtime_error when Windows refuses to
// make the window.
void RunWin32CardTool(TToolEdition edition, const std::string& program_name);
