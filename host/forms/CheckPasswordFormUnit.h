// The administrator password prompt that guards the options, the password change and
// closing the main window. Window thread only.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TCheckPasswordForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCheckPasswordForm(QWidget* owner);

  QLabel* Image1;
  QLabel* Label1;
  QLineEdit* edtPswd;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  // Accepts the dialog when the trimmed entry is the administrator password; otherwise
  // says so and leaves the prompt open with the entry kept and focus in edtPswd.
  void btnOKClick();
};

// Shows the prompt modally over the main window; true exactly when it closed with OK,
// which only a correct entry does. Cancel, Esc and the close box give false.
bool CheckAdminPassword();
