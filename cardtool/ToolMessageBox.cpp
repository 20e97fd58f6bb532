/*
 * Holds the one installed message sink and routes each error box to it, or to standard error when
 * none is set.
 */
#include "cardtool/ToolMessageBox.h"

#include <cstdio>
#include <utility>

namespace {

TToolMessageSink& Sink() {
  static TToolMessageSink sink;
  return sink;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void ShowToolError(const std::exception& error, const std::string& caption) {
  TToolMessage message{error.what(), caption};
  // An empty message gets no full stop; "Bad port" becomes "Bad port.".
  if (!message.text.empty() && !EndsWith(message.text, ".") && !EndsWith(message.text, "。"))
    message.text += ".";
  if (Sink()) {
    Sink()(message);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
}

TToolMessageSink SetToolMessageSink(TToolMessageSink sink) {
  return std::exchange(Sink(), std::move(sink));
}
