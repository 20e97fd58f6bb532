#include "host/qt/AboutFormUnit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "host/AboutBox.h"
#include "host/qt/FormBuilder.h"
#include "host/qt/HostPictures.h"

TAboutForm::TAboutForm(const std::string& title, QWidget* owner) : QDialog(owner) {
  const TAboutBox about(title);
  BuildForm(this, kAboutFormLayout);
  setWindowTitle(QString::fromStdString(about.Caption()));
  Image1 = FindControl<QLabel>(*this, "Image1");
  lblAppTitle = FindControl<QLabel>(*this, "lblAppTitle");
  lblVersion = FindControl<QLabel>(*this, "lblVersion");
  lblCopyright = FindControl<QLabel>(*this, "lblCopyright");
  lblCompany = FindControl<QLabel>(*this, "lblCompany");
  mmo = FindControl<QPlainTextEdit>(*this, "mmo");
  btnOK = FindControl<QPushButton>(*this, "btnOK");

  Image1->setPixmap(ProductPicture());
  Image1->adjustSize();
  lblAppTitle->setText(QString::fromStdString(about.AppTitle()));
  lblAppTitle->adjustSize();
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAboutBox(const std::string& title) {
  TAboutForm form(title);
  form.exec();
}
