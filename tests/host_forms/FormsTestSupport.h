// Support for the window tests: modal dialogs driven from inside their exec(), message
// boxes captured, and the system options in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PmsLoopback.h"
#include "common/ProgramWide.h"
#include "host/InterfaceMode.h"
#include "host/MessageBox.h"
#include "host/SysOptionUnit.h"

// Found by argument-dependent lookup, so it stands beside TMessage.
inline bool operator==(const TMessage& a, const TMessage& b) {
  return a.text == b.text && a.caption == b.caption && a.icon == b.icon;
}

inline void PrintTo(const TMessage& m, std::ostream* os) {
  *os << "{\"" << m.text << "\", \"" << m.caption << "\", icon " << static_cast<int>(m.icon) << "}";
}

namespace korvel_test {

// Runs each step, in order, on the next modal widget of its type once that widget is
// the active modal one. A modal widget that no step waits for is recorded and
// rejected, so a dialog that should not have opened cannot hang the test.
class ModalDriver {
 public:
  ModalDriver() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(0);
  }

  template <class T>
  void Then(std::function<void(T*)> step) {
    steps_.push_back({[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                      [step](QWidget* w) { step(qobject_cast<T*>(w)); }});
  }

  size_t Pending() const { return steps_.size(); }
  // Class names of the modal widgets that no step waited for.
  const std::vector<std::string>& Unexpected() const { return unexpected_; }

 private:
  struct Step {
    std::function<bool(QWidget*)> matches;
    std::function<void(QWidget*)> run;
  };

  void Poll() {
    QWidget* widget = QApplication::activeModalWidget();
    if (!widget || !widget->isVisible()) return;
    if (steps_.empty() || !steps_.front().matches(widget)) {
      unexpected_.push_back(widget->metaObject()->className());
      if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
      else
        widget->close();
      return;
    }
    // Taken off first: a step may open a further modal widget, whose loop polls again.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.run(widget);
  }

  QTimer timer_;
  std::deque<Step> steps_;
  std::vector<std::string> unexpected_;
};

// Every message box shown while it lives, instead of showing it.
class CapturedMessages {
 public:
  CapturedMessages()
      : previous_(SetMessageSink([this](const TMessage& m) { messages_.push_back(m); })) {}
  ~CapturedMessages() { SetMessageSink(previous_); }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  const std::vector<TMessage>& All() const { return messages_; }

 private:
  std::vector<TMessage> messages_;
  TMessageSink previous_;
};

// The system options of a run on Option.ini in a fresh folder, in door-lock mode.
class FormsTest : public ::testing::Test {
 protected:
  FormsTest() : options_(OptionFile()) {}

  std::string OptionFile() const { return dir_.Path() + "/Option.ini"; }

  // Writes Option.ini and loads it.
  void UseOptions(const std::string& ini) {
    std::ofstream(OptionFile(), std::ios::binary) << ini;
    options_.Load();
  }

  TempDir dir_;
  TSysOption options_;
  TProgramWide<TSysOption*> options_set_{SysOption, &options_};
  TProgramWide<TInterfaceMode> mode_set_{InterfaceMode, TInterfaceMode::Doorlock};
  CapturedMessages messages_;
  ModalDriver driver_;
};

}  // namespace korvel_test
