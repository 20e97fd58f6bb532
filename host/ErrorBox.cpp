/*
 * Builds the operator's text for an exception and shows it in an error box captioned with the
 * run's interface title.
 */
#include "host/ErrorBox.h"

#include "host/InterfaceMode.h"
#include "host/MessageBox.h"

namespace {
bool EndsWith(const std::string& text, const std::string& tail) {
  // Size is tested first, so compare is never given a wrapped-around unsigned start when the text
  // is shorter than the tail.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::string ErrorMessageText(const std::exception& error) {
  std::string text = error.what();
  if (!text.empty() && !EndsWith(text, ".") && !EndsWith(text, "。")) text += ".";
  return text;
}

void ShowErrorBox(const std::exception& error) {
  ShowMessageBox({ErrorMessageText(error), InterfaceTitle(InterfaceMode), TMessageIcon::Error});
}
