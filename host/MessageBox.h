// Every message box of the server goes through ShowMessageBox, so the windowed program
// can show it, the headless program print it, and tests capture it.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class TMessageIcon { None, Information, Error };

struct TMessage {
  std::string text;
  std::string caption;
  TMessageIcon icon;
};

// Shows `message` through the installed sink; without a sink the message goes to
// standard error. On a thread that holds a TMessageDeferral the message is kept instead
// and shown when the deferral ends. The windowed program's sink shows a box raised on
// the window thread modally and queues one raised elsewhere (QtMessageSink.h).
void ShowMessageBox(const TMessage& message);

// While one lives on a thread, the ShowMessageBox calls of that thread are kept, and
// shown in order when the outermost one ends. Whoever holds a lock that other threads
// wait for keeps one beside the lock, ended after the lock is released, so no message
// box is ever on screen while the lock is held. Lives on one thread; nests (inner ones
// end first), and the outermost one keeps the messages.
class TMessageDeferral {
 public:
  TMessageDeferral();
  ~TMessageDeferral();
  TMessageDeferral(const TMessageDeferral&) = delete;
  TMessageDeferral& operator=(const TMessageDeferral&) = delete;

 private:
  std::vector<TMessage> kept_;
};

// Installs the function that shows message boxes; returns the one it replaces.
using TMessageSink = std::function<void(const TMessage&)>;
TMessageSink SetMessageSink(TMessageSink sink);
