// Every message box of the card test tool goes through ShowToolError, so tests can
// capture it. The tool shows error boxes only: the message of an error that ended a click.
#pragma once

#include <exception>
#include <functional>
#include <string>

struct TToolMessage {
  std::string text;
  std::string caption;
};

// Shows `error`'s message (a full stop appended when it ends in neither "." nor "。") in
// an error box captioned with the application's name, and returns when it is dismissed.
// Window thread only.
void ShowToolError(const std::exception& error);

// Installs the function that shows the boxes; returns the one it replaces. Without one
// a QMessageBox with an error icon is shown over the active window.
using TToolMessageSink = std::function<void(const TToolMessage&)>;
TToolMessageSink SetToolMessageSink(TToolMessageSink sink);
