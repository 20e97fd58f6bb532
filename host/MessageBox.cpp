#include "host/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {
std::mutex sink_mutex;
TMessageSink current_sink;

thread_local int deferral_depth = 0;
thread_local std::vector<TMessage> deferred_messages;
}  // namespace

TMessageDeferral::TMessageDeferral() { ++deferral_depth; }

TMessageDeferral::~TMessageDeferral() {
  if (--deferral_depth > 0) return;
  const std::vector<TMessage> messages = std::exchange(deferred_messages, {});
  for (const TMessage& message : messages) ShowMessageBox(message);
}

TMessageSink SetMessageSink(TMessageSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  std::swap(current_sink, sink);
  return sink;
}

void ShowMessageBox(const TMessage& message) {
  if (deferral_depth > 0) {
    deferred_messages.push_back(message);
    return;
  }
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
