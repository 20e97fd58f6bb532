/*
 * Builds the settings dialog from kSettingFormLayout, fetches its five controls by name, then
 * wires view and behaviour; ShowSettingForm runs one modally on the stack.
 */
#include "doorlock/qt/SettingForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "host/qt/FormBuilder.h"

TfrmSetting::TfrmSetting(QWidget* parent) : QDialog(parent), view_(*this, kSettingFormLayout) {
  cbbType = FindControl<QComboBox>(*this, "cbbType");
  cbbPort = FindControl<QComboBox>(*this, "cbbPort");
  edtHotelFlag = FindControl<QLineEdit>(*this, "edtHotelFlag");
  btnOK = FindControl<QPushButton>(*this, "btnOK");
  btnCancel = FindControl<QPushButton>(*this, "btnCancel");
  WireSettingForm(view_, behaviour_);
}

void ShowSettingForm() {
  TfrmSetting dialog;
  dialog.exec();
}
