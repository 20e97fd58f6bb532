// The member-card test dialog: lets the operator drive the member-card back end by hand
// (open and close its port, beep, write a card number, read a card back), each button
// one call on MemberBackEnd. Window thread only; it takes no lock, so the back end must
// cope with a request thread calling it at the same time. An error a back end throws is
// shown as an error message box.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TMemberTestForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMemberTestForm(QWidget* parent = nullptr);

  // -1, the hotel's own card, when the combo box reads exactly "酒店会员卡"; 11 for any
  // other text, the alliance card's item or whatever was typed.
  int32_t Channel() const;

  QPushButton* OpenPortBtn;
  QPushButton* beepBtn;
  QPushButton* ClosePortBtn;
  QLabel* Label3;
  QComboBox* ChannelCmb;
  QLabel* Label1;
  QLineEdit* CardNoEdit;
  QLabel* Label2;
  QLineEdit* PasswordEdit;
  QPushButton* ReadCardBtn;
  QPushButton* WriteCardBtn;

 private:
  void OpenPortBtnClick();
  void beepBtnClick();
  void ClosePortBtnClick();
  void ReadCardBtnClick();
  void WriteCardBtnClick();
};

// Makes the dialog without an owner, shows it modally and frees it when it closes.
void ShowMemberTestForm();
