#include "member/qt/MemberTestFormUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "host/ErrorBox.h"
#include "host/qt/FormBuilder.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TMemberTestForm::TMemberTestForm(QWidget* parent) : QDialog(parent) {
  BuildForm(this, kMemberTestFormLayout);
  OpenPortBtn = FindControl<QPushButton>(*this, "OpenPortBtn");
  beepBtn = FindControl<QPushButton>(*this, "beepBtn");
  ClosePortBtn = FindControl<QPushButton>(*this, "ClosePortBtn");
  ChannelCmb = FindControl<QComboBox>(*this, "ChannelCmb");
  CardNoEdit = FindControl<QLineEdit>(*this, "CardNoEdit");
  PasswordEdit = FindControl<QLineEdit>(*this, "PasswordEdit");
  ReadCardBtn = FindControl<QPushButton>(*this, "ReadCardBtn");
  WriteCardBtn = FindControl<QPushButton>(*this, "WriteCardBtn");
  ChannelCmb->setInsertPolicy(QComboBox::NoInsert);  // typed text selects, never adds

  const TMemberTestBehaviour* behaviour = &behaviour_;
  connect(OpenPortBtn, &QPushButton::clicked, this,
          Guarded([behaviour] { behaviour->OpenPort(); }));
  connect(beepBtn, &QPushButton::clicked, this, Guarded([behaviour] { behaviour->Beep(); }));
  connect(ClosePortBtn, &QPushButton::clicked, this,
          Guarded([behaviour] { behaviour->ClosePort(); }));
  connect(ReadCardBtn, &QPushButton::clicked, this, Guarded([this] {
            const TMemberCardShown shown = behaviour_.ReadCard(ChannelText());
            CardNoEdit->setText(Q(shown.CardNo));
            PasswordEdit->setText(Q(shown.Password));
          }));
  connect(WriteCardBtn, &QPushButton::clicked, this, Guarded([this] {
            behaviour_.WriteCard(CardNoEdit->text().toStdString(), ChannelText());
          }));
}

std::string TMemberTestForm::ChannelText() const { return ChannelCmb->currentText().toStdString(); }

void ShowMemberTestForm() {
  TMemberTestForm form;
  form.exec();
}
