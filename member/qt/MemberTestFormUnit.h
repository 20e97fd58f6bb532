// TMemberTestForm: the Qt view of the member-card test dialog, built from
// kMemberTestFormLayout. It forwards each button to TMemberTestBehaviour with the combo
// box's text and shows what a read hands back; an error a back end throws is shown in an
// error box once the call has returned. Window thread only.
#pragma once

#include <QDialog>
#include <cstdint>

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
  std::string ChannelText() const;

  const TMemberTestBehaviour behaviour_{};
};

// Makes the dialog without an owner, shows it modally and frees it when it closes.
void ShowMemberTestForm();
