// The dialog in which the operator sets a new administrator password. Window thread only.
#pragma once

#include <QDialog>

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
  // Two equal trimmed entries become the password, saved at once to Option.ini, and the
  // dialog closes after saying so. Different entries are refused and kept. A failed
  // save is shown and keeps the dialog open.
  void btnOKClick();
};

// Shows the dialog modally over the main window and frees it when it closes.
void ChangeAdminPassword();
