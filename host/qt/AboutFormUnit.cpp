/*
 * Builds the about dialog from its layout through view_, looks up its controls by name, paints the
 * product picture and hands both view_ and the TAboutBox to WireAboutBox.
 */
#include "host/qt/AboutFormUnit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "host/qt/FormBuilder.h"
#include "host/qt/HostPictures.h"

TAboutForm::TAboutForm(const std::string& title, QWidget* owner)
    : QDialog(owner), about_(title), view_(*this, kAboutFormLayout) {
  // Each lookup throws std::logic_error when the built layout lacks that name or that kind of
  // widget.
  Image1 = FindControl<QLabel>(*this, "Image1");
  lblAppTitle = FindControl<QLabel>(*this, "lblAppTitle");
  lblVersion = FindControl<QLabel>(*this, "lblVersion");
  lblCopyright = FindControl<QLabel>(*this, "lblCopyright");
  lblCompany = FindControl<QLabel>(*this, "lblCompany");
  mmo = FindControl<QPlainTextEdit>(*this, "mmo");
  btnOK = FindControl<QPushButton>(*this, "btnOK");

  Image1->setPixmap(ProductPicture());
  Image1->adjustSize();
  WireAboutBox(view_, about_);
}

void ShowAboutBox(const std::string& title) {
  TAboutForm form(title);
  form.exec();
}
