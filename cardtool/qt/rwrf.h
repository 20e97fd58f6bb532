// TForm1: the Qt view of the card test tool's one window, built from CardToolLayout and
// wired to TCardTool by WireCardTool, its errors captioned with the application's name.
// It closes the port when the window closes, by EXIT or by the close box. Window thread
// only.
#pragma once

#include <QDialog>

#include "cardtool/CardToolBehaviour.h"
#include "host/qt/QtFormView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm1 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm1(TToolEdition edition, QWidget* parent = nullptr);

  QLineEdit* Edit0;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLineEdit* EDIT7;
  QLineEdit* EDIT8;
  QLineEdit* Edit9;
  QLineEdit* edit10;
  QLineEdit* Edit11;
  QLabel* lstexesta;
  QComboBox* ComboBox1;  // null in the plain edition
  QPushButton* butOpen;
  QPushButton* butBeep;
  QPushButton* butWr;
  QPushButton* butRD;
  QPushButton* butClose;

 public slots:
  // Every way the window closes ends here: EXIT, the close box, close().
  void done(int result) override;

 private:
  TCardTool tool_;
  TQtFormView view_;
};
