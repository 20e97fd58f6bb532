#include "doorlock/qt/SettingForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "host/ErrorBox.h"
#include "host/qt/FormBuilder.h"

TfrmSetting::TfrmSetting(QWidget* parent) : QDialog(parent) {
  BuildForm(this, kSettingFormLayout);
  cbbType = FindControl<QComboBox>(*this, "cbbType");
  cbbPort = FindControl<QComboBox>(*this, "cbbPort");
  edtHotelFlag = FindControl<QLineEdit>(*this, "edtHotelFlag");
  btnOK = FindControl<QPushButton>(*this, "btnOK");
  btnCancel = FindControl<QPushButton>(*this, "btnCancel");

  cbbType->setCurrentIndex(behaviour_.TypeIndex());
  cbbPort->setCurrentIndex(behaviour_.PortIndex());
  edtHotelFlag->setText(QString::fromStdString(behaviour_.Stored().HotelFlag));

  connect(btnOK, &QPushButton::clicked, this, &TfrmSetting::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetting::btnOKClick() {
  Guarded([this] {
    behaviour_.Accept({cbbType->currentText().toStdString(), cbbPort->currentText().toStdString(),
                       edtHotelFlag->text().toStdString()});
  })();
  // OK closes the dialog also when saving failed: the new values already hold.
  accept();
}

void ShowSettingForm() {
  TfrmSetting dialog;
  dialog.exec();
}
