// The administrator password prompt on screen, built from kCheckPasswordFormLayout and
// wired to TPasswordPrompt by WirePasswordPrompt. Window thread only.
#pragma once

#include <QDialog>

#include "host/PasswordPrompt.h"
#include "host/qt/QtFormView.h"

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
  const TPasswordPrompt prompt_{};
  TQtFormView view_;
};

// Shows the prompt modally over the main window; true exactly when it closed with OK,
// which only a correct entry does. Cancel, Esc and the close box give false.
bool CheckAdminPassword();
