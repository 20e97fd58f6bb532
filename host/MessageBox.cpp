#include "host/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex sink_mutex;
TMessageSink current_sink;
}  // namespace

TMessageSink SetMessageSink(TMessageSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  std::swap(current_sink, sink);
  return sink;
}

void ShowMessageBox(const TMessage& message) {
  TMessageSink sink;
  {
    std::lock_guard<std::mutex> lock(sink_mutex);
    sink = current_sink;
  }
  if (sink) {
    sink(message);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
}
