// The message boxes of the windowed program: installs the ShowMessageBox sink that shows
// each message in a QMessageBox with its caption, its icon and one OK button, over the
// active window. A call on the window thread returns when the operator has dismissed the
// box; a call from another thread posts the box to the window thread, where posted boxes
// come one after another (TPostedMessageBoxes), and returns at once, so a worker never
// waits for the operator nor for the window thread (which may itself be waiting for the
// worker to end). A box still posted when the program ends is logged as not shown.
#pragma once

#include "host/MessageBox.h"

// Shows `message` modally; window thread only.
void ShowQtMessageBox(const TMessage& message);

// Makes ShowQtMessageBox the sink of ShowMessageBox. Window thread only; the QApplication
// must exist as long as the sink is installed.
void InstallQtMessageSink();
