#include "host/qt/CheckPasswordFormUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "host/ErrorBox.h"
#include "host/qt/FormBuilder.h"
#include "host/qt/HostPictures.h"
#include "host/qt/MainFormUnit.h"

TCheckPasswordForm::TCheckPasswordForm(QWidget* owner) : QDialog(owner) {
  BuildForm(this, kCheckPasswordFormLayout);
  Image1 = FindControl<QLabel>(*this, "Image1");
  Label1 = FindControl<QLabel>(*this, "Label1");
  edtPswd = FindControl<QLineEdit>(*this, "edtPswd");
  btnOK = FindControl<QPushButton>(*this, "btnOK");
  btnCancel = FindControl<QPushButton>(*this, "btnCancel");

  Image1->setPixmap(PadlockPicture(32, false));
  connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  edtPswd->setFocus();
}

void TCheckPasswordForm::btnOKClick() {
  if (prompt_.btnOKClick(edtPswd->text().toStdString())) {
    accept();
    return;
  }
  edtPswd->setFocus();
}

bool CheckAdminPassword() {
  TCheckPasswordForm form(MainForm);
  return form.exec() == QDialog::Accepted;
}
