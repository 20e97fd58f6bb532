// TDoorlockTestForm: the door-lock test dialog. The operator drives the encoder by hand
// through Doorlock: open and close its port, beep, read the card number, erase a card,
// and write a guest card for a typed room and period. A write runs the IssueCard
// sequence (IssueGuestCard) with the typed times taken as they stand (no margins), the
// registration id empty and the guest name "Test", and shows nothing of its outcome.
//
// Window thread only; SysOption must be set. Every device call goes through
// DoorlockGuard. An error in a click (a date-time text that does not read, a room code
// the device refuses) ends the click and is shown in an error message box; the steps
// before it stay done.
#pragma once

#include <QDialog>
#include <functional>

#include "common/DateTime.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TDoorlockTestForm : public QDialog {
  Q_OBJECT

 public:
  // `now` gives the current local time wherever the dialog needs it.
  using TClock = std::function<TDateTime()>;
  explicit TDoorlockTestForm(TClock now = korvel::Now, QWidget* parent = nullptr);

  QPushButton* OpenPortBtn;
  QPushButton* beepBtn;
  QPushButton* ClosePortBtn;
  QLabel* Label2;
  QLineEdit* RoomBuildingCodeTxt;
  QLabel* Label3;
  QLineEdit* RoomFloorCodeTxt;
  QLabel* Label4;
  QLineEdit* RoomNoTxt;
  QLabel* Label7;
  QLineEdit* CheckInDateTimeTxt;
  QLabel* Label8;
  QLineEdit* CheckOutDateTimeTxt;
  QPushButton* WriteCardBtn;
  QCheckBox* IsCopyCheckBox;
  QLabel* Label1;
  QLineEdit* CardNoTxt;
  QPushButton* ReadCardBtn;
  QPushButton* EraseCardBtn;

 private:
  void FormCreate();
  void OpenPortBtnClick();
  void ClosePortBtnClick();
  void beepBtnClick();
  void ReadCardBtnClick();
  void EraseCardBtnClick();
  void WriteCardBtnClick();

  const TClock now_;
};

// Makes the dialog without an owner, shows it modally and frees it when it closes: the
// main window's Test command in door-lock mode.
void ShowDoorlockTestForm();
