/*
 * Checks how message boxes reach the screen. A sink installed with SetMessageSink receives each
 * box that a deferral or ShowMessageBox shows. TPostedMessageBoxes queues boxes posted from any
 * thread and shows them one at a time when ShowPosted runs. A box whose toolkit throws is logged
 * with the reason, caption and text instead of ending the program, and the queue goes on. Boxes
 * still queued when the queue is destroyed are logged the same way, and ScopedLog captures that
 * log for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/Text.h"
#include "host/MessageBox.h"
#include "tests/support/PmsLoopback.h"

namespace korvel_test {
namespace {

// Installs `sink` for the scope, and the previous one again afterwards.
class ScopedSink {
 public:
  // SetMessageSink hands back the sink it replaces, and the destructor puts it back so later tests
  // see the usual one.
  explicit ScopedSink(TMessageSink sink) : previous_(SetMessageSink(std::move(sink))) {}
  ~ScopedSink() { SetMessageSink(previous_); }
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;

 private:
  TMessageSink previous_;
};

bool Logged(const ScopedLog& log, const std::string& line) {
  // The log holds GBK text, so the expected UTF-8 line is converted before the search.
  return log.Entries().find(korvel::Utf8ToGbk(line)) != std::string::npos;
}

TEST(PostedMessageBoxesTest, ABoxPostedWhileAnotherIsOnScreenWaitsForIt) {
  std::vector<std::string> shown;
  int on_screen = 0, most_on_screen = 0;
  std::shared_ptr<TPostedMessageBoxes> boxes;
  boxes = std::make_shared<TPostedMessageBoxes>([&](const TMessage& message) {
    // Counts the boxes open at once; the highest count must stay 1.
    most_on_screen = std::max(most_on_screen, ++on_screen);
    shown.push_back(message.text);
    if (message.text == "first") {
      // A worker posts while the box is open, and the box's own message loop wakes the
      // window thread for it.
      std::thread([&] { boxes->Post({"second", "提示", TMessageIcon::None}); }).join();
      // Runs inside the first box, as its message loop would, and must not show the second box
      // until the first has closed.
      boxes->ShowPosted();
      EXPECT_EQ(shown.size(), 1u) << "a second box opened over the first";
    }
    --on_screen;
  });
  boxes->Post({"first", "提示", TMessageIcon::Error});
  boxes->ShowPosted();
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(most_on_screen, 1);
}

TEST(PostedMessageBoxesTest, AFailingToolkitIsLoggedAndTheProgramGoesOn) {
  const ScopedLog log;
  const ScopedSink sink([](const TMessage&) -> void { throw std::runtime_error("no display"); });
  {
    // A deferral shows its messages from its destructor: a failure there must not end
    // the process.
    const TMessageDeferral deferral;
    ShowMessageBox({"端口打开失败，请选择其它端口！", "提示", TMessageIcon::Error});
  }
  EXPECT_TRUE(
      Logged(log, "Message box not shown (no display): 提示: 端口打开失败，请选择其它端口！"));

  std::vector<std::string> shown;
  TPostedMessageBoxes boxes([&](const TMessage& message) {
    if (message.text == "broken") throw std::runtime_error("the box failed");
    shown.push_back(message.text);
  });
  boxes.Post({"broken", "提示", TMessageIcon::None});
  boxes.Post({"after", "提示", TMessageIcon::None});
  // The throw from the first box is caught and logged, and the next posted box is still shown.
  boxes.ShowPosted();
  EXPECT_EQ(shown, std::vector<std::string>{"after"});
  EXPECT_TRUE(Logged(log, "Message box not shown (the box failed): 提示: broken"));
}

TEST(PostedMessageBoxesTest, BoxesStillPostedAtTheEndAreLogged) {
  const ScopedLog log;
  {
    // The queue is destroyed without ShowPosted, so the callback must never run.
    TPostedMessageBoxes boxes([](const TMessage&) { FAIL() << "nothing was to be shown"; });
    boxes.Post({"发卡失败", "门锁接口", TMessageIcon::Error});
  }
  EXPECT_TRUE(Logged(log, "Message box not shown (the program ended): 门锁接口: 发卡失败"));
}

}  // namespace
}  // namespace korvel_test
