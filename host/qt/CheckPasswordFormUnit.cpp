/*
 * Builds the password prompt from its layout through view_ and fetches its controls by name. It
 * shows the 32-pixel padlock without key and leaves the checking to WirePasswordPrompt with
 * prompt_.
 */
#include "host/qt/CheckPasswordFormUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "host/qt/FormBuilder.h"
#include "host/qt/HostPictures.h"
#include "host/qt/MainFormUnit.h"

TCheckPasswordForm::TCheckPasswordForm(QWidget* owner)
    : QDialog(owner), view_(*this, kCheckPasswordFormLayout) {
  Image1 = FindControl<QLabel>(*this, "Image1");
  Label1 = FindControl<QLabel>(*this, "Label1");
  edtPswd = FindControl<QLineEdit>(*this, "edtPswd");
  btnOK = FindControl<QPushButton>(*this, "btnOK");
  btnCancel = FindControl<QPushButton>(*this, "btnCancel");

  Image1->setPixmap(PadlockPicture(32, false));
  WirePasswordPrompt(view_, prompt_);
}

bool CheckAdminPassword() {
  TCheckPasswordForm form(MainForm);
  // Only an accepted close counts; every reject path yields false.
  return form.exec() == QDialog::Accepted;
}
