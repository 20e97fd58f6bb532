// TDoorlockTestForm: the Qt view of the door-lock test dialog, built from
// kDoorlockTestFormLayout and wired to TDoorlockTestBehaviour by WireDoorlockTestForm.
// Window thread only; SysOption must be set.
#pragma once

#include <QDialog>

#include "doorlock/DoorlockTestBehaviour.h"
#include "host/qt/QtFormView.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class TDoorlockTestForm : public QDialog {
  Q_OBJECT

 public:
  using TClock = TDoorlockTestBehaviour::TClock;
  explicit TDoorlockTestForm(TClock now = korvel::Now, QWidget* parent = nullptr);

  QPushButton* OpenPortBtn;
  QPushButton* beepBtn;
  QPushButton* ClosePortBtn;
  QLineEdit* RoomBuildingCodeTxt;
  QLineEdit* RoomFloorCodeTxt;
  QLineEdit* RoomNoTxt;
  QLineEdit* CheckInDateTimeTxt;
  QLineEdit* CheckOutDateTimeTxt;
  QPushButton* WriteCardBtn;
  QCheckBox* IsCopyCheckBox;
  QLineEdit* CardNoTxt;
  QPushButton* ReadCardBtn;
  QPushButton* EraseCardBtn;

 private:
  const TDoorlockTestBehaviour behaviour_;
  TQtFormView view_;
};

// Makes the dialog without an owner, shows it modally and frees it when it closes: the
// main window's Test command in door-lock mode.
void ShowDoorlockTestForm();
