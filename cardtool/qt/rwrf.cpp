/*
 * Builds the Qt window for the card tool from the shared layout, looks up its controls by name and
 * wires it to the tool.
 */
#include "cardtool/qt/rwrf.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "host/qt/FormBuilder.h"

TForm1::TForm1(TToolEdition edition, QWidget* parent)
    : QDialog(parent), tool_(edition), view_(*this, CardToolLayout(edition)) {
  Edit0 = FindControl<QLineEdit>(*this, "Edit0");
  Edit1 = FindControl<QLineEdit>(*this, "Edit1");
  Edit2 = FindControl<QLineEdit>(*this, "Edit2");
  Edit3 = FindControl<QLineEdit>(*this, "Edit3");
  Edit4 = FindControl<QLineEdit>(*this, "Edit4");
  Edit5 = FindControl<QLineEdit>(*this, "Edit5");
  Edit6 = FindControl<QLineEdit>(*this, "Edit6");
  EDIT7 = FindControl<QLineEdit>(*this, "EDIT7");
  EDIT8 = FindControl<QLineEdit>(*this, "EDIT8");
  Edit9 = FindControl<QLineEdit>(*this, "Edit9");
  edit10 = FindControl<QLineEdit>(*this, "edit10");
  Edit11 = FindControl<QLineEdit>(*this, "Edit11");
  lstexesta = FindControl<QLabel>(*this, "lstexesta");
  // The plain layout has no ComboBox1, so it is not looked up there.
  ComboBox1 = edition == TToolEdition::Full ? FindControl<QComboBox>(*this, "ComboBox1") : nullptr;
  butOpen = FindControl<QPushButton>(*this, "butOpen");
  butBeep = FindControl<QPushButton>(*this, "butBeep");
  butWr = FindControl<QPushButton>(*this, "butWr");
  butRD = FindControl<QPushButton>(*this, "butRD");
  butClose = FindControl<QPushButton>(*this, "butClose");
  WireCardTool(view_, tool_, QCoreApplication::applicationName().toStdString());
}

void TForm1::done(int result) {
  // The port is closed before the dialog finishes, on every path that reaches done.
  tool_.Close();
  QDialog::done(result);
}
