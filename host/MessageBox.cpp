/*
 * Routes each message to one of three places: the current thread's outermost deferral, the
 * installed sink, or standard error. It also queues boxes raised off the window thread until that
 * thread shows them. The sink is one global, swapped under sink_mutex. ShowMessageBox copies it
 * under the lock and calls the copy unlocked, so a sink that shows more boxes or installs another
 * sink cannot block on sink_mutex.
 */
#include "host/MessageBox.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include "host/LogFileUnit.h"

namespace {
std::mutex sink_mutex;
TMessageSink current_sink;

// The messages kept by the thread's outermost deferral, which owns them. Thread-local
// state here stays trivially destructible: the MinGW-w64 runtime destroys a
// thread_local object only after the thread's storage for it has been freed.
thread_local std::vector<TMessage>* kept_messages = nullptr;

// Catches everything a show function throws, so a failing sink never escapes ShowMessageBox,
// ShowPosted or a deferral's destructor, where an escaping exception would end the program.
void ShowThrough(const std::function<void(const TMessage&)>& show, const TMessage& message) {
  try {
    show(message);
  } catch (const std::exception& failure) {
    LogUnshownMessage(message, failure.what());
  } catch (...) {
    LogUnshownMessage(message, "unknown failure");
  }
}

}  // namespace

TMessageDeferral::TMessageDeferral() {
  // Only the first deferral on a thread claims the pointer; a nested one leaves it alone, so its
  // own kept_ stays empty.
  if (kept_messages == nullptr) kept_messages = &kept_;
}

TMessageDeferral::~TMessageDeferral() {
  // A nested deferral has nothing to show. Clearing the pointer before the loop sends the calls
  // below to the sink, instead of pushing them back into kept_ while it is being iterated.
  if (kept_messages != &kept_) return;
  kept_messages = nullptr;
  for (const TMessage& message : kept_) ShowMessageBox(message);
}

TMessageSink SetMessageSink(TMessageSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  // After the swap the parameter holds the old sink, which is returned by value.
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
    ShowThrough(sink, message);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
}

void LogUnshownMessage(const TMessage& message, const std::string& why) {
  const std::string line =
      "Message box not shown (" + why + "): " + message.caption + ": " + message.text;
  WriteLog(line);
  std::fprintf(stderr, "%s\n", line.c_str());
}

TPostedMessageBoxes::TPostedMessageBoxes(std::function<void(const TMessage&)> show)
    : show_(std::move(show)) {}

TPostedMessageBoxes::~TPostedMessageBoxes() {
  for (const TMessage& message : posted_) LogUnshownMessage(message, "the program ended");
}

void TPostedMessageBoxes::Post(const TMessage& message) {
  const std::lock_guard<std::mutex> lock(mutex_);
  posted_.push_back(message);
}

void TPostedMessageBoxes::ShowPosted() {
  // This is a reentrant call from a box's own message loop. The outer call is still draining, so
  // it will reach anything posted meanwhile.
  if (showing_) return;
  showing_ = true;
  for (;;) {
    TMessage next;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The lock covers only taking one message. The show runs unlocked, so other threads can
      // still Post while a box is on screen.
      if (posted_.empty()) break;
      next = std::move(posted_.front());
      posted_.pop_front();
    }
    ShowThrough(show_, next);
  }
  showing_ = false;
}
