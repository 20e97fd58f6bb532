// The Windows edition's message boxes: MessageBoxW with the message's caption, text and
// icon (Error: MB_ICONERROR; Information: MB_ICONINFORMATION) and an OK button.
#pragma once

#include <windows.h>

#include <memory>

#include "host/MessageBox.h"

// Makes ShowMessageBox show its messages as Win32 message boxes while it lives. A box
// raised on the thread that made the sink (the window thread) is shown modally over that
// thread's active window and returns once dismissed. A box raised on another thread is
// posted to the window thread and shown there when its messages next run, after the
// boxes posted before it (TPostedMessageBoxes); the raising thread goes on at once and
// never waits for the window thread. Made and ended on the window thread; the previous
// sink comes back when it ends, and a box still posted then is logged as not shown.
// Throws std::runtime_error when Windows refuses the window that takes the other threads'
// messages.
class TWin32MessageSink {
 public:
  TWin32MessageSink();
  ~TWin32MessageSink();
  TWin32MessageSink(const TWin32MessageSink&) = delete;
  TWin32MessageSink& operator=(const TWin32MessageSink&) = delete;

 private:
  std::shared_ptr<TPostedMessageBoxes> posted_;
  HWND mailbox_ = nullptr;
  TMessageSink previous_;
};

// Shows `message` as a modal message box over the calling thread's active window, and
// returns when the operator has dismissed it.
void ShowWin32MessageBox(const TMessage& message);
