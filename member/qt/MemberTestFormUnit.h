// TMemberTestForm: the Qt view of the member-card test dialog, built from
// kMemberTestFormLayout and wired to TMemberTestBehaviour by WireMemberTestForm. Window
// thread only.
#pragma once

#include <QDialog>

#include "host/qt/QtFormView.h"
#include "member/MemberTestBehaviour.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TMemberTestForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMemberTestForm(QWidget* parent = nullptr);

  QPushButton* OpenPortBtn;
  QPushButton* beepBtn;
  QPushButton* ClosePortBtn;
  QComboBox* ChannelCmb;
  QLineEdit* CardNoEdit;
  QLineEdit* PasswordEdit;
  QPushButton* ReadCardBtn;
  QPushButton* WriteCardBtn;

 private:
  const TMemberTestBehaviour behaviour_{};
  TQtFormView view_;
};

// Makes the dialog without an owner, shows it modally and frees it when it closes.
void ShowMemberTestForm();
