/*
 * Lays out the about box at fixed coordinates: the product picture, the mode's title, the version
 * built in from KORVEL_VERSION, two fixed text lines and a disabled, empty memo. OK closes it as
 * accepted.
 */
#include "host/forms/AboutFormUnit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "host/InstallSettings.h"
#include "host/InterfaceMode.h"
#include "host/forms/FormStyle.h"
#include "host/forms/HostPictures.h"

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
  SetFixedDialog(this, 413, 262);
  // The interface title serves both as the window caption, after the prefix, and as the first
  // label.
  const QString title = QString::fromStdString(InterfaceTitle(InterfaceMode));
  setWindowTitle("关于 " + title);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->move(12, 12);
  Image1->setPixmap(ProductPicture());
  Image1->adjustSize();

  lblAppTitle = new QLabel(title, this);
  lblAppTitle->setObjectName("lblAppTitle");
  PlaceLabel(lblAppTitle, 156, 16);

  // KORVEL_VERSION is joined to the literal at compile time, so it must expand to a string
  // literal.
  lblVersion = new QLabel("版本 " KORVEL_VERSION, this);
  lblVersion->setObjectName("lblVersion");
  PlaceLabel(lblVersion, 156, 35);

  lblCopyright = new QLabel("版权所有 (C) 2008 澜桥科技", this);
  lblCopyright->setObjectName("lblCopyright");
  PlaceLabel(lblCopyright, 156, 53);

  lblCompany = new QLabel("澜桥科技有限公司", this);
  lblCompany->setObjectName("lblCompany");
  PlaceLabel(lblCompany, 156, 72);

  mmo = new QPlainTextEdit(this);
  mmo->setObjectName("mmo");
  mmo->setGeometry(156, 96, 245, 125);
  mmo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo->setEnabled(false);

  btnOK = new QPushButton("确定(&O)", this);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(330, 230, 73, 23);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAboutBox() {
  // Built on the stack with no owner; exec blocks until OK or close, and the form is destroyed on
  // return.
  TAboutForm form;
  form.exec();
}
