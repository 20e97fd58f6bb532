// The windowed host's start-up and shutdown, run for real on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "../host_forms/FormsTestSupport.h"
#include "app/InterfaceHost.h"
#include "app/QtWindows.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/qt/SettingForm.h"
#include "host/LogFileUnit.h"
#include "host/qt/CheckPasswordFormUnit.h"
#include "host/qt/MainFormUnit.h"

namespace korvel_test {
namespace {

// Every snapshot and text in the order it happened; the test compares the whole list at the end,
// since the factories, the device and the timer callback share no other place.
std::vector<std::string> events;
// Made together with the device and reset in the device's destructor.
std::unique_ptr<ModalDriver> driver;

// Which program-wide objects exist at the moment of `step`.
std::string Snapshot(const std::string& step) {
  // Each object that exists adds its word in a fixed order, so "after:" alone means none is left.
  std::string s = step + ":";
  if (DoorLockOptions) s += " options";
  if (LogFile) s += " log";
  if (SysOption) s += " sys";
  if (DoorlockRecordManager) s += " store";
  // Counts only a QApplication, not just any core application instance.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) s += " app";
  if (Doorlock) s += " doorlock";
  if (MemberBackEnd) s += " member";
  if (MainForm) s += " window";
  return s;
}

class RecordingDevice : public TBaseDoorlock {
 public:
  bool OpenPort() override {
    events.push_back(Snapshot("OpenPort"));
    // The port fails to open, yet the expected events go on to show the window, so start-up
    // continues without the port.
    return false;
  }
  bool ClosePort() override {
    events.push_back(Snapshot("ClosePort"));
    return true;
  }
  ~RecordingDevice() override {
    events.push_back(Snapshot("device freed"));
    driver.reset();
  }
};

// What the operator sees and does once the main window is up: the window's title and
// line, the windowed program's message boxes and settings dialog; then closing it.
void OperateMainWindow() {
  events.push_back(Snapshot("window shown"));
  events.push_back(MainForm->windowTitle().toStdString() + " / " +
                   MainForm->InfoMemo->toPlainText().toStdString());
  // Each handler is queued before the call that opens its dialog, because that call does not
  // return until the dialog is closed.
  driver->Then<QMessageBox>([](QMessageBox* box) {
    events.push_back("message box: " + box->text().toStdString());
    box->accept();
  });
  ShowMessageBox({"hello", "提示", TMessageIcon::Information});
  driver->Then<TfrmSetting>([](TfrmSetting* settings) {
    events.push_back("settings dialog");
    settings->reject();
  });
  TMyDoorLock().ShowSettings();
  // The password prompt is queued just before close; it is filled with the initial admin password
  // so that the close goes through.
  driver->Then<TCheckPasswordForm>([](TCheckPasswordForm* prompt) {
    prompt->edtPswd->setText(InitialAdminPassword());
    QTest::mouseClick(prompt->btnOK, Qt::LeftButton);
  });
  MainForm->close();
}

TEST(StartupOrderTest, WindowedRunMakesAndFreesEverythingInOrder) {
  // The last argument 0 keeps any platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TempDir dir;
  std::ofstream(dir.Path() + "/Option.ini") << "[SysOption]\r\nDoorlockPortNo=0\r\n";
  TInterfaceHostSetup setup;
  setup.make_windows = MakeQtWindows;
  setup.make_member_back_end = [] {
    events.push_back(Snapshot("member made"));
    return std::make_unique<TBaseMember>();
  };
  setup.make_doorlock = [] {
    events.push_back(Snapshot("device made"));
    driver = std::make_unique<ModalDriver>();
    // The zero timer runs OperateMainWindow only once the event loop is turning, which the
    // expected events place after the window is shown.
    QTimer::singleShot(0, OperateMainWindow);
    return std::make_unique<RecordingDevice>();
  };
  std::string program = "KorvelDoorlock";
  std::string dir_option = "--dir";
  std::string dir_path = dir.Path();
  char* argv[] = {program.data(), dir_option.data(), dir_path.data(), nullptr};

  EXPECT_EQ(RunInterfaceHost(3, argv, setup), 0);

  // Both back ends are made once options, log, sys, store and app exist. The window is gone by
  // ClosePort, and both back ends are gone when the device is freed.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "member made: options log sys store app",
                        "device made: options log sys store app",
                        "OpenPort: options log sys store app",
                        "window shown: options log sys store app doorlock member window",
                        "澜桥Vexa门锁接口 / 门锁接口监听服务器已经启动...",
                        "message box: hello",
                        "settings dialog",
                        "ClosePort: options log sys store app doorlock member",
                        "device freed: options log sys store app",
                    }));
  // After the run returns, no program-wide object is left and the application has been destroyed.
  EXPECT_EQ(Snapshot("after"), "after:");
  EXPECT_FALSE(QCoreApplication::instance());
}

}  // namespace
}  // namespace korvel_test
