// Every message box of the card test tool goes through ShowToolError, so each window
// toolkit shows it its own way and tests capture it. The tool shows error boxes only: the
// message of an error that ended a click.
#pragma once

#include <exception>
#include <functional>
#include <string>

struct TToolMessage {
  std::string text;
  std::string caption;
};

// Shows `error`'s message (a full stop appended when it ends in neither "." nor "。") in
// an error box captioned `caption` (the program's name) through the installed sink, and
// returns when it is dismissed; without a sink the message goes to standard error.
// Window thread only.
void ShowToolError(const std::exception& error, const std::string& caption);

// Installs the function that shows the boxes; returns the one it replaces. The program's
// main installs its toolkit's error box.
using TToolMessageSink = std::function<void(const TToolMessage&)>;
TToolMessageSink SetToolMessageSink(TToolMessageSink sink);
