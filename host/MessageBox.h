// Every message box of the server goes through ShowMessageBox, so the windowed program
// can show it, the headless program print it, and tests capture it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class TMessageIcon { None, Information, Error };

struct TMessage {
  std::string text;
  std::string caption;
  TMessageIcon icon;
};

// Shows `message` through the installed sink; without a sink the message goes to
// standard error. On a thread that holds a TMessageDeferral the message is kept instead
// and shown when the deferral ends. The windowed program's sink shows a box raised on
// the window thread modally and posts one raised elsewhere (TPostedMessageBoxes). A sink
// that fails is no reason to end the program: the message and the failure go to the log
// and to standard error (LogUnshownMessage), and the call returns.
void ShowMessageBox(const TMessage& message);

// Writes a message that no box showed, and `why`, as one line of the daily log and of
// standard error, so what the operator was to be told is not lost.
void LogUnshownMessage(const TMessage& message, const std::string& why);

// The boxes that other threads raise while the window thread runs, for the window thread
// to show one after another, whichever toolkit draws them. Post (any thread) keeps the
// message; the toolkit then wakes the window thread, which calls ShowPosted. ShowPosted
// shows every posted box in turn, and returns at once when a box's own message loop calls
// it again, so a box posted meanwhile waits until the one on screen is dismissed. What is
// still posted when the object ends is logged as not shown (LogUnshownMessage). The
// toolkit's sink shares it with the wake-ups it has queued (std::shared_ptr), so it ends
// only when neither can reach it any more.
class TPostedMessageBoxes {
 public:
  explicit TPostedMessageBoxes(std::function<void(const TMessage&)> show);
  ~TPostedMessageBoxes();
  TPostedMessageBoxes(const TPostedMessageBoxes&) = delete;
  TPostedMessageBoxes& operator=(const TPostedMessageBoxes&) = delete;

  void Post(const TMessage& message);
  void ShowPosted();

 private:
  const std::function<void(const TMessage&)> show_;
  std::mutex mutex_;
  std::deque<TMessage> posted_;
  bool showing_ = false;  // window thread only
};

// While one lives on a thread, the ShowMessageBox calls of that thread are kept, and
// shown in order when the outermost one ends. Whoever holds a lock that other threads
// wait for keeps one beside the lock, ended after the lock is released, so no message
// box is ever on screen while the lock is held. Lives on one thread; nests (inner ones
// end first), and the outermost one keeps the messages.
class TMessageDeferral {
 public:
  TMessageDeferral();
  ~TMessageDeferral();
  TMessageDeferral(const TMessageDeferral&) = delete;
  TMessageDeferral& operator=(const TMessageDeferral&) = delete;

 private:
  std::vector<TMessage> kept_;
};

// Installs the function that shows message boxes; returns the one it replaces.
using TMessageSink = std::function<void(const TMessage&)>;
TMessageSink SetMessageSink(TMessageSink sink);
