// Every message box of the server goes through ShowMessageBox, so the windowed program
// can show it, the headless program print it, and tests capture it.
#pragma once

#include <functional>
#include <string>

enum class TMessageIcon { None, Information, Error };

struct TMessage {
  std::string text;
  std::string caption;
  TMessageIcon icon;
};

// Shows `message` and returns when the operator has dismissed it. Without a sink the
// message goes to standard error.
void ShowMessageBox(const TMessage& message);

// Installs the function that shows message boxes; returns the one it replaces.
using TMessageSink = std::function<void(const TMessage&)>;
TMessageSink SetMessageSink(TMessageSink sink);
