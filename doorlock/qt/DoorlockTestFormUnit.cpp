/*
 * Builds the door-lock test dialog from kDoorlockTestFormLayout, fills its public control pointers
 * by looking each control up by name, and only then hands the view and behaviour to
 * WireDoorlockTestForm. ShowDoorlockTestForm keeps the dialog on the stack, so it is freed when
 * exec returns.
 */
#include "doorlock/qt/DoorlockTestFormUnit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "host/qt/FormBuilder.h"

// The clock goes into the behaviour: korvel::Now unless a caller passes another.
TDoorlockTestForm::TDoorlockTestForm(TClock now, QWidget* parent)
    : QDialog(parent), behaviour_(std::move(now)), view_(*this, kDoorlockTestFormLayout) {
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
  WireDoorlockTestForm(view_, behaviour_);
}

void ShowDoorlockTestForm() {
  TDoorlockTestForm form;
  form.exec();
}
