// The change-password dialog on screen, built from kChangePasswordFormLayout and wired to
// TPasswordChange by WirePasswordChange. Window thread only.
#pragma once

#include <QDialog>

#include "host/PasswordChange.h"
#include "host/qt/QtFormView.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TChangePasswordForm : public QDialog {
  Q_OBJECT

 public:
  explicit TChangePasswordForm(QWidget* owner);

  QLabel* Image1;
  QLabel* Label1;
  QLineEdit* edtPswd;
  QLabel* Label2;
  QLineEdit* edtConfirmPswd;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  const TPasswordChange change_{};
  TQtFormView view_;
};

// Shows the dialog modally over the main window and frees it when it closes.
void ChangeAdminPassword();
