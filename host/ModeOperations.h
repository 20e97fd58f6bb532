// What the windows need to know of the run's interface mode, handed to them by the
// program that picks the mode: the windows themselves never look at the mode, nor at the
// device or back end behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/MessageHandler.h"
#include "host/SysOptionUnit.h"

struct TModeOperations {
  // The interface title: main window caption, application title, about box.
  std::string title;
  // The line shown when the listener starts.
  std::string start_line;
  // The listener's port among the system options, read when the listener starts.
  int32_t TSysOption::*port_no = &TSysOption::DoorlockPortNo;
  // Makes the mode's handler for one connection; called on that connection's worker
  // thread, by several at once, with the main window's InfoMemo.
  std::function<std::unique_ptr<TMessageHandler>(TInfoMemo*)> make_handler;
  // The Test command (no password asked). Empty: the command does nothing.
  std::function<void()> test;
  // The Options command, once the administrator password has been given. Empty: nothing.
  std::function<void()> settings;
};
