// The about box: which interface runs, its version and its maker. Window thread only.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // Takes title and caption from the interface mode of the run.
  explicit TAboutForm(QWidget* owner = nullptr);

  QLabel* Image1;
  QLabel* lblAppTitle;
  QLabel* lblVersion;
  QLabel* lblCopyright;
  QLabel* lblCompany;
  QPlainTextEdit* mmo;
  QPushButton* btnOK;
};

// Shows the about box modally, without an owner, centred on the screen.
void ShowAboutBox();
