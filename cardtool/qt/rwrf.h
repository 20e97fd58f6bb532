// TForm1: the Qt view of the card test tool's one window, built from CardToolLayout. It
// hands each click the fields as typed (the typed characters of a masked edit) to
// TCardTool, shows the fields a read returns, the status line and the buttons' enabled
// state, and closes the port when the window closes. An error a click raises is shown in
// an error box (ShowToolError). Window thread only.
#pragma once

#include <QDialog>

#include "cardtool/CardToolBehaviour.h"

class QCloseEvent;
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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TCardFields Fields() const;
  void Show(const TCardFields& fields);
  void ShowState();

  const korvel::FormLayout& layout_;
  TCardTool tool_;
};
