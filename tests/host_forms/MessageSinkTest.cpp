#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "FormsTestSupport.h"
#include "host/forms/QtMessageSink.h"

namespace korvel_test {
namespace {

TEST(QtMessageSinkTest, ShowsEachBoxOnTheWindowThreadFromAnyThread) {
  const TMessageSink previous = SetMessageSink(nullptr);
  InstallQtMessageSink();
  ModalDriver driver;
  const QThread* window_thread = QThread::currentThread();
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
  EXPECT_EQ(driver.Pending(), 0u);

  driver.Then<QMessageBox>(expect_box("<Guest>", "澜桥Vexa公安接口", QMessageBox::NoIcon));
  driver.Then<QMessageBox>(expect_box("管理员密码更改成功！", "提示", QMessageBox::Information));
  std::thread worker([] {
    ShowMessageBox({"<Guest>", "澜桥Vexa公安接口", TMessageIcon::None});
    ShowMessageBox({"管理员密码更改成功！", "提示", TMessageIcon::Information});
  });
  while (driver.Pending() > 0) QCoreApplication::processEvents();
  worker.join();
  EXPECT_TRUE(driver.Unexpected().empty());
  SetMessageSink(previous);
}

}  // namespace
}  // namespace korvel_test
