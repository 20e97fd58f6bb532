/*
 * Checks that the Qt message sink shows each ShowMessageBox call as a QMessageBox on the window
 * thread. A call made on that thread shows its box within the call. A call made from a worker
 * returns at once, and its box appears later, in order, when the window thread processes events.
 * The test replaces the current sink and puts it back at the end.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <future>

#include "FormsTestSupport.h"
#include "host/qt/QtMessageSink.h"

namespace korvel_test {
namespace {

TEST(QtMessageSinkTest, ShowsEachBoxOnTheWindowThreadAndNeverHoldsAWorker) {
  // Keeps the sink in place before the Qt one, to restore it at the end.
  const TMessageSink previous = SetMessageSink(nullptr);
  InstallQtMessageSink();
  ModalDriver driver;
  const QThread* window_thread = QThread::currentThread();
  // Builds a step that checks the thread, the text, the caption and the icon mapping, and that Ok
  // is the only button, then clicks Ok.
  const auto expect_box = [window_thread](QString text, QString caption, QMessageBox::Icon icon) {
    return [=](QMessageBox* box) {
      EXPECT_EQ(QThread::currentThread(), window_thread);
      EXPECT_EQ(box->text(), text);
      EXPECT_EQ(box->windowTitle(), caption);
      EXPECT_EQ(box->icon(), icon);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
  };

  driver.Then<QMessageBox>(expect_box("密码错误 ！", "提示", QMessageBox::Critical));
  ShowMessageBox({"密码错误 ！", "提示", TMessageIcon::Error});
  // On the window thread the box is modal inside the call, so its step is already used up.
  EXPECT_EQ(driver.Pending(), 0u);

  driver.Then<QMessageBox>(expect_box("<Guest>", "澜桥Vexa公安接口", QMessageBox::NoIcon));
  driver.Then<QMessageBox>(expect_box("管理员密码更改成功！", "提示", QMessageBox::Information));
  std::future<void> worker = std::async(std::launch::async, [] {
    ShowMessageBox({"<Guest>", "澜桥Vexa公安接口", TMessageIcon::None});
    ShowMessageBox({"管理员密码更改成功！", "提示", TMessageIcon::Information});
  });
  // The worker goes on without waiting for the window thread: its boxes come later, in
  // turn.
  EXPECT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  while (driver.Pending() > 0) QCoreApplication::processEvents();
  // Called after every box is answered, so that an exception thrown in the worker surfaces here.
  worker.get();
  EXPECT_TRUE(driver.Unexpected().empty());
  SetMessageSink(previous);
}

}  // namespace
}  // namespace korvel_test
