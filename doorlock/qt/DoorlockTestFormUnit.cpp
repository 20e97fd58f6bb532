#include "doorlock/qt/DoorlockTestFormUnit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <utility>

#include "host/ErrorBox.h"
#include "host/qt/FormBuilder.h"

namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TDoorlockTestForm::TDoorlockTestForm(TClock now, QWidget* parent)
    : QDialog(parent), behaviour_(std::move(now)) {
  BuildForm(this, kDoorlockTestFormLayout);
  OpenPortBtn = FindControl<QPushButton>(*this, "OpenPortBtn");
  beepBtn = FindControl<QPushButton>(*this, "beepBtn");
  ClosePortBtn = FindControl<QPushButton>(*this, "ClosePortBtn");
  RoomBuildingCodeTxt = FindControl<QLineEdit>(*this, "RoomBuildingCodeTxt");
  RoomFloorCodeTxt = FindControl<QLineEdit>(*this, "RoomFloorCodeTxt");
  RoomNoTxt = FindControl<QLineEdit>(*this, "RoomNoTxt");
  CheckInDateTimeTxt = FindControl<QLineEdit>(*this, "CheckInDateTimeTxt");
  CheckOutDateTimeTxt = FindControl<QLineEdit>(*this, "CheckOutDateTimeTxt");
  WriteCardBtn = FindControl<QPushButton>(*this, "WriteCardBtn");
  IsCopyCheckBox = FindControl<QCheckBox>(*this, "IsCopyCheckBox");
  CardNoTxt = FindControl<QLineEdit>(*this, "CardNoTxt");
  ReadCardBtn = FindControl<QPushButton>(*this, "ReadCardBtn");
  EraseCardBtn = FindControl<QPushButton>(*this, "EraseCardBtn");

  CheckInDateTimeTxt->setText(Q(behaviour_.InitialCheckIn()));
  CheckOutDateTimeTxt->setText(Q(behaviour_.InitialCheckOut()));

  const TDoorlockTestBehaviour* behaviour = &behaviour_;
  connect(OpenPortBtn, &QPushButton::clicked, this,
          Guarded([behaviour] { behaviour->OpenPort(); }));
  connect(beepBtn, &QPushButton::clicked, this, Guarded([behaviour] { behaviour->Beep(); }));
  connect(ClosePortBtn, &QPushButton::clicked, this,
          Guarded([behaviour] { behaviour->ClosePort(); }));
  connect(EraseCardBtn, &QPushButton::clicked, this,
          Guarded([behaviour] { behaviour->EraseCard(); }));
  connect(ReadCardBtn, &QPushButton::clicked, this,
          Guarded([this] { CardNoTxt->setText(Q(behaviour_.ReadCard())); }));
  connect(WriteCardBtn, &QPushButton::clicked, this, Guarded([this] { WriteCardBtnClick(); }));
}

// The outcome of a write is not shown, nor the new card number.
void TDoorlockTestForm::WriteCardBtnClick() {
  behaviour_.WriteCard({Text(RoomBuildingCodeTxt), Text(RoomFloorCodeTxt), Text(RoomNoTxt),
                        Text(CheckInDateTimeTxt), Text(CheckOutDateTimeTxt),
                        IsCopyCheckBox->isChecked()});
}

void ShowDoorlockTestForm() {
  TDoorlockTestForm form;
  form.exec();
}
