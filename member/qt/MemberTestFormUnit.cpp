/*
 * Builds the Qt dialog from the shared layout through view_, looks up its controls by name into
 * the public pointers, then wires the buttons to behaviour_.
 */
#include "member/qt/MemberTestFormUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "host/qt/FormBuilder.h"

TMemberTestForm::TMemberTestForm(QWidget* parent)
    : QDialog(parent), view_(*this, kMemberTestFormLayout) {
  OpenPortBtn = FindControl<QPushButton>(*this, "OpenPortBtn");
  beepBtn = FindControl<QPushButton>(*this, "beepBtn");
  ClosePortBtn = FindControl<QPushButton>(*this, "ClosePortBtn");
  ChannelCmb = FindControl<QComboBox>(*this, "ChannelCmb");
  CardNoEdit = FindControl<QLineEdit>(*this, "CardNoEdit");
  PasswordEdit = FindControl<QLineEdit>(*this, "PasswordEdit");
  ReadCardBtn = FindControl<QPushButton>(*this, "ReadCardBtn");
  WriteCardBtn = FindControl<QPushButton>(*this, "WriteCardBtn");
  // behaviour_ is declared before view_, so it is constructed first and destroyed last, outliving
  // the window as the wiring requires.
  WireMemberTestForm(view_, behaviour_);
}

void ShowMemberTestForm() {
  TMemberTestForm form;
  form.exec();
}
