// The windows of a windowed run, as the toolkit-free start-up sees them: Qt on Linux,
// Win32 on Windows. The start-up sequence (InterfaceHost.h) makes the view after the
// record store and before the devices, and frees it after the devices; everything runs
// on the main thread.
#pragma once

#include <functional>
#include <memory>

#include "host/InterfaceMode.h"

struct TModeOperations;

class TWindowedView {
 public:
  virtual ~TWindowedView() = default;

  // The test dialog of `mode` (door lock, member card), shown modally; empty where the
  // mode has none of its own.
  virtual std::function<void()> TestDialog(TInterfaceMode mode) const = 0;

  // Shows the main window of `mode` until the operator has given the password to close
  // it; the window's listener runs meanwhile. `finish_stop` is the rest of the program's
  // stop after the listener's, which the view calls, once, before it returns when the
  // system may end the process right after the window (the end of a Windows session).
  virtual void RunMainWindow(const TModeOperations& mode,
                             const std::function<void()>& finish_stop) = 0;
};

// What makes the windows of a run from the program's arguments (the toolkit may take its
// own out of them).
using TMakeWindowedView = std::unique_ptr<TWindowedView>(int& argc, char** argv);
