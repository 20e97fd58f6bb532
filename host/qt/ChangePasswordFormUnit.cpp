/*
 * Builds the change-password dialog from its layout through view_ and fetches its controls by
 * name. It shows the 48-pixel padlock with key and lets WirePasswordChange connect view_ to
 * change_.
 */
#include "host/qt/ChangePasswordFormUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "host/qt/FormBuilder.h"
#include "host/qt/HostPictures.h"
#include "host/qt/MainFormUnit.h"

TChangePasswordForm::TChangePasswordForm(QWidget* owner)
    : QDialog(owner), view_(*this, kChangePasswordFormLayout) {
  Image1 = FindControl<QLabel>(*this, "Image1");
  Label1 = FindControl<QLabel>(*this, "Label1");
  edtPswd = FindControl<QLineEdit>(*this, "edtPswd");
  Label2 = FindControl<QLabel>(*this, "Label2");
  edtConfirmPswd = FindControl<QLineEdit>(*this, "edtConfirmPswd");
  btnOK = FindControl<QPushButton>(*this, "btnOK");
  btnCancel = FindControl<QPushButton>(*this, "btnCancel");

  Image1->setPixmap(PadlockPicture(48, true));
  WirePasswordChange(view_, change_);
}

void ChangeAdminPassword() {
  // The form lives on the stack and is destroyed as soon as exec returns, with MainForm serving
  // only as its parent window.
  TChangePasswordForm form(MainForm);
  form.exec();
}
