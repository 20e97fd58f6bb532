/*
 * A fixed-size dialog with two password fields. OK runs btnOKClick through Guarded, Cancel
 * rejects, and ChangeAdminPassword shows the dialog modally over the main form.
 */
#include "host/forms/ChangePasswordFormUnit.h"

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

TChangePasswordForm::TChangePasswordForm(QWidget* owner) : QDialog(owner) {
  SetFixedDialog(this, 346, 163);
  setWindowTitle("更改管理员密码");

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(28, 24, 48, 48);
  Image1->setPixmap(PadlockPicture(48, true));

  Label1 = new QLabel("新密码：", this);
  Label1->setObjectName("Label1");
  PlaceLabel(Label1, 124, 32);

  edtPswd = new QLineEdit(this);
  edtPswd->setObjectName("edtPswd");
  edtPswd->setGeometry(176, 28, 137, 20);
  SetPasswordEcho(edtPswd);

  Label2 = new QLabel("新密码确认：", this);
  Label2->setObjectName("Label2");
  PlaceLabel(Label2, 100, 68);

  edtConfirmPswd = new QLineEdit(this);
  edtConfirmPswd->setObjectName("edtConfirmPswd");
  edtConfirmPswd->setGeometry(176, 64, 137, 20);
  SetPasswordEcho(edtConfirmPswd);

  btnOK = new QPushButton("确定", this);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(154, 116, 73, 23);
  btnOK->setDefault(true);

  btnCancel = new QPushButton("取消", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(242, 116, 73, 23);

  connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  edtPswd->setFocus();
}

void TChangePasswordForm::btnOKClick() {
  // Both entries are trimmed before they are compared, so " abc" and "abc " match and store abc;
  // two empty fields match too.
  const std::string password = korvel::Trim(edtPswd->text().toStdString());
  const std::string confirmation = korvel::Trim(edtConfirmPswd->text().toStdString());
  // A mismatch keeps both entries and leaves the dialog open.
  if (password != confirmation) {
    ShowMessageBox({"您两次输入的密码不一致，请重新输入！", "提示", TMessageIcon::Error});
    return;
  }
  // The password is set and written at once. If Save throws, the success box and accept are
  // skipped and the dialog stays open.
  SysOption->SetPassword(password);
  SysOption->Save();
  ShowMessageBox({"管理员密码更改成功！", "提示", TMessageIcon::Information});
  accept();
}

void ChangeAdminPassword() {
  // Owned by this stack frame and parented to MainForm; it is freed when exec returns.
  TChangePasswordForm form(MainForm);
  form.exec();
}
