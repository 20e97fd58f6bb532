// The message boxes of the windowed program: installs the ShowMessageBox sink that shows
// each message in a QMessageBox with its caption, its icon and one OK button, over the
// active window. A call from another thread is run on the window thread and waits there
// until the operator has dismissed the box, so it must not hold anything the window
// thread may wait for.
#pragma once

#include "host/MessageBox.h"

// Shows `message` modally; window thread only.
void ShowQtMessageBox(const TMessage& message);

// Makes ShowQtMessageBox the sink of ShowMessageBox. Needs the QApplication to exist.
void InstallQtMessageSink();
