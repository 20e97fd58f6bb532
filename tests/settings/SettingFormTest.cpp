// The door-lock settings dialog, driven offscreen with its message boxes captured.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "DoorLockOptionsFixture.h"
#include "PmsLoopback.h"
#include "common/ProgramWide.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/qt/SettingForm.h"
#include "host/InterfaceMode.h"
#include "host/MessageBox.h"

namespace {

// The same restart notice the behaviour tests expect.
const char kRestart[] = "参数已经发生了改变，请重新启动程序！";

using SettingFormTest = DoorLockOptionsFixture;

TEST_F(SettingFormTest, OpensWithTheStoredValuesSelectedRegardlessOfCase) {
  Store("CommPort=com3\r\nHotelFlag=12ab34\r\nFDoorLockType=ic\r\n");
  TfrmSetting form;
  EXPECT_EQ(form.cbbPort->currentText(), "COM3");
  EXPECT_EQ(form.cbbType->currentText(), "IC");
  EXPECT_EQ(form.edtHotelFlag->text(), "12ab34");
  // Twelve port items; the port box is editable so a device path can be typed, while the type box
  // only offers its items.
  EXPECT_EQ(form.cbbPort->count(), 12);
  EXPECT_TRUE(form.cbbPort->isEditable());
  EXPECT_FALSE(form.cbbType->isEditable());

  // A port outside the list (a device path) shows as typed text; a type outside it, empty.
  Store("CommPort=/dev/ttyUSB0\r\nFDoorLockType=XY\r\n");
  TfrmSetting outside;
  EXPECT_EQ(outside.cbbPort->currentIndex(), -1);
  EXPECT_EQ(outside.cbbPort->currentText(), "/dev/ttyUSB0");
  EXPECT_EQ(outside.cbbType->currentIndex(), -1);
  EXPECT_EQ(outside.cbbType->currentText(), "");
}

TEST_F(SettingFormTest, ADevicePathTypedAsThePortIsSavedTrimmed) {
  Store("CommPort=COM1\r\n");
  TfrmSetting form;
  form.show();
  // Typed text with surrounding blanks is saved trimmed, and it differs from COM1, so the restart
  // notice follows.
  form.cbbPort->setEditText(" /dev/serial/by-id/usb-FTDI_FT232R-if00-port0 ");
  QTest::mouseClick(form.btnOK, Qt::LeftButton);
  EXPECT_EQ(options_.CommPort, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
  EXPECT_NE(File().find("CommPort=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\r\n"),
            std::string::npos);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, kRestart);
}

// What OK saves and says is TSettingBehaviour's; here, that the view hands it the shown
// values and closes.
TEST_F(SettingFormTest, OkStoresWhatTheDialogShowsAndCloses) {
  Store("CommPort=COM2\r\n");
  TfrmSetting form;
  form.show();
  // Index 4 is COM5 and index 1 is IC, as the saved file below confirms.
  form.cbbPort->setCurrentIndex(4);
  form.cbbType->setCurrentIndex(1);
  form.edtHotelFlag->setText(" 00ab12\t");
  QTest::mouseClick(form.btnOK, Qt::LeftButton);

  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(File(),
            "[DoorLockOptions]\r\nCommPort=COM5\r\nHotelFlag=00ab12\r\nFDoorLockType=IC\r\n");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, kRestart);
}

TEST_F(SettingFormTest, CancelChangesNothing) {
  Store("CommPort=COM2\r\nHotelFlag=111111\r\n");
  const std::string before = File();
  TfrmSetting form;
  form.show();
  // Selecting and typing without OK changes neither the file nor options_.
  form.cbbPort->setCurrentIndex(7);
  form.edtHotelFlag->setText("222222");
  QTest::mouseClick(form.btnCancel, Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(options_.CommPort, "COM2");
  EXPECT_EQ(options_.HotelFlag, "111111");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SettingFormTest, EnterPressesOkAndEscapePressesCancel) {
  Store("CommPort=COM2\r\n");
  TfrmSetting cancelled;
  cancelled.show();
  cancelled.edtHotelFlag->setText("222222");
  // Escape rejects and Return accepts even while focus is in the line edit.
  QTest::keyClick(cancelled.edtHotelFlag, Qt::Key_Escape);
  EXPECT_FALSE(cancelled.isVisible());
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
  // Empty because the stored file had no HotelFlag and Escape saved nothing.
  EXPECT_EQ(options_.HotelFlag, "");

  TfrmSetting confirmed;
  confirmed.show();
  confirmed.edtHotelFlag->setText("333333");
  QTest::keyClick(confirmed.edtHotelFlag, Qt::Key_Return);
  EXPECT_EQ(confirmed.result(), QDialog::Accepted);
  EXPECT_EQ(options_.HotelFlag, "333333");
}

TEST_F(SettingFormTest, SaveFailureIsShownAndTheDialogStillCloses) {
  TDoorLockOptions unwritable(dir_.Path() + "/no-such-folder/Option.ini");
  TProgramWide unwritable_set(DoorLockOptions, &unwritable);
  TfrmSetting form;
  form.show();
  form.cbbPort->setCurrentIndex(2);
  // The save fails, yet the dialog is still accepted and closed. The only message is the error,
  // naming the file, with the interface title as caption and an error icon.
  QTest::mouseClick(form.btnOK, Qt::LeftButton);

  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(unwritable.CommPort, "COM3");  // the new value holds in memory
  ASSERT_EQ(messages_.size(), 1u);         // and no restart message follows the failure
  EXPECT_NE(messages_[0].text.find("Option.ini"), std::string::npos) << messages_[0].text;
  EXPECT_EQ(messages_[0].caption, InterfaceTitle(InterfaceMode));
  EXPECT_EQ(messages_[0].icon, TMessageIcon::Error);
}

TEST_F(SettingFormTest, DriverShowSettingsRunsTheDialogModally) {
  Store("CommPort=COM2\r\n");
  // Installs ShowSettingForm as the dialog the driver opens; it is reset to nullptr afterwards so
  // later tests are not affected.
  SetSettingsDialog(ShowSettingForm);
  QString title;
  // Runs once the modal dialog's event loop is running: it records the title and clicks Cancel,
  // which lets ShowSettings return.
  QTimer::singleShot(0, [&title] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    title = modal->windowTitle();
    modal->findChild<QPushButton*>("btnCancel")->click();
  });
  TMyDoorLock().ShowSettings();
  SetSettingsDialog(nullptr);
  EXPECT_EQ(title, "科维尔门锁接口设置");
  // No top-level widgets remain, so the dialog was deleted when it closed.
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);  // destroyed when closed
}

}  // namespace

// Overwrite flag 0 keeps any QT_QPA_PLATFORM already set. QApplication is made before any test so
// widgets can be created, and it takes its own arguments out of argv before gtest parses the rest.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
