// How an error that reaches a window's event handler is shown to the operator: an error
// message box with the error's message (a full stop appended when it lacks one),
// captioned with the interface title of the run.
#pragma once

#include <exception>
#include <string>
#include <utility>

// The message as the operator reads it: a full stop is appended unless the text is
// empty or already ends with "." or "。".
std::string ErrorMessageText(const std::exception& error);

// Shows `error` through ShowMessageBox.
void ShowErrorBox(const std::exception& error);

// Wraps an event handler so that a std::exception it throws is shown with ShowErrorBox
// instead of leaving the handler: connect(button, &QPushButton::clicked, Guarded(...)).
template <class Handler>
auto Guarded(Handler handler) {
  return [handler = std::move(handler)]() {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowErrorBox(error);
    }
  };
}
