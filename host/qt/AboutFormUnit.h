// The about box on screen, built from kAboutFormLayout and wired to TAboutBox by
// WireAboutBox. Window thread only.
#pragma once

#include <QDialog>
#include <string>

#include "host/AboutBox.h"
#include "host/qt/QtFormView.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // The about box of the interface called `title`.
  explicit TAboutForm(const std::string& title, QWidget* owner = nullptr);

  QLabel* Image1;
  QLabel* lblAppTitle;
  QLabel* lblVersion;
  QLabel* lblCopyright;
  QLabel* lblCompany;
  QPlainTextEdit* mmo;
  QPushButton* btnOK;

 private:
  const TAboutBox about_;
  TQtFormView view_;
};

// Shows the about box of `title` modally, without an owner, centred on the screen.
void ShowAboutBox(const std::string& title);
