/*
 * A fixed-size dialog that asks for the administrator password. OK checks the trimmed entry
 * against SysOption, and CheckAdminPassword reports whether the dialog ended accepted.
 */
#include "host/forms/CheckPasswordFormUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/Text.h"
#include "host/MessageBox.h"
#include "host/SysOptionUnit.h"
#include "host/ErrorBox.h"
#include "host/forms/FormStyle.h"
#include "host/forms/HostPictures.h"
#include "host/forms/MainFormUnit.h"

TCheckPasswordForm::TCheckPasswordForm(QWidget* owner) : QDialog(owner) {
  SetFixedDialog(this, 306, 140);
  setWindowTitle("请输入管理员密码");

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(28, 28, 32, 32);
  Image1->setPixmap(PadlockPicture(32, false));

  Label1 = new QLabel("密码：", this);
  Label1->setObjectName("Label1");
  PlaceLabel(Label1, 88, 40);

  edtPswd = new QLineEdit(this);
  edtPswd->setObjectName("edtPswd");
  edtPswd->setGeometry(128, 36, 153, 20);
  SetPasswordEcho(edtPswd);

  btnOK = new QPushButton("确定", this);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(120, 96, 73, 23);
  btnOK->setDefault(true);

  btnCancel = new QPushButton("取消", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(208, 96, 73, 23);

  connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  edtPswd->setFocus();
}

void TCheckPasswordForm::btnOKClick() {
  // Trimmed the same way as the entries in the change dialog, so surrounding blanks never count.
  const std::string entry = korvel::Trim(edtPswd->text().toStdString());
  if (SysOption->PasswordMatches(entry)) {
    // On a match, the plain entry goes to HashPlainPassword before the dialog closes.
    SysOption->HashPlainPassword(entry);
    accept();
    return;
  }
  // A wrong entry leaves the dialog open, keeps the text and puts the focus back on the field.
  ShowMessageBox({"密码错误 ！", "提示", TMessageIcon::Error});
  edtPswd->setFocus();
}

bool CheckAdminPassword() {
  TCheckPasswordForm form(MainForm);
  // Cancel, closing the window and Escape all end the dialog rejected, so only a matching password
  // yields true.
  return form.exec() == QDialog::Accepted;
}
