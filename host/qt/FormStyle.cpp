/*
 * Stateless helpers that build the dialog fonts and give a dialog, a password edit or a label its
 * fixed look, acting only on the widget passed in.
 */
#include "host/qt/FormStyle.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

QFont FormFont(std::string_view name, int pixel_height) {
  QFont font;
  if (!name.empty()) {
    QStringList families{QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))};
    // FormFont("宋体", 12) gives that name, then SimSun, then the two fallbacks, at 12 px. An empty
    // name leaves the family and the fallbacks unset.
    if (families.front() == "宋体") families << "SimSun";
    families << "WenQuanYi Micro Hei"
             << "Noto Sans CJK SC";
    font.setFamilies(families);
  }
  if (pixel_height > 0) font.setPixelSize(pixel_height);
  return font;
}

QFont DialogFont() { return FormFont("宋体", 12); }

void SetFixedDialog(QDialog* dialog, int width, int height) {
  dialog->setFont(DialogFont());
  dialog->setFixedSize(width, height);
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
}

void SetPasswordEcho(QLineEdit* edit) {
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet("lineedit-password-character: 42;");
}

void PlaceLabel(QLabel* label, int left, int top) {
  label->move(left, top);
  label->adjustSize();
}
