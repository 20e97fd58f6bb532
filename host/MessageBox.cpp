#include "host/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {
std::mutex sink_mutex;
TMessageSink current_sink;

// The messages kept by the thread's outermost deferral, which owns them. Thread-local
// state here stays trivially destructible: the MinGW-w64 runtime destroys a
// thread_local object only after the thread's storage for it has been freed.
thread_local std::vector<TMessage>* kept_messages = nullptr;
}  // namespace

TMessageDeferral::TMessageDeferral() {
  if (kept_messages == nullptr) kept_messages = &kept_;
}

TMessageDeferral::~TMessageDeferral() {
  if (kept_messages != &kept_) return;
  kept_messages = nullptr;
  for (const TMessage& message : kept_) ShowMessageBox(message);
}

TMessageSink SetMessageSink(TMessageSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  std::swap(current_sink, sink);
  return sink;
}

void ShowMessageBox(const TMessage& message) {
  if (kept_messages != nullptr) {
    kept_messages->push_back(message);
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
