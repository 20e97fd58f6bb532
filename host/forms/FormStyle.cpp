/*
 * Helpers that give the dialogs in host/forms a fixed font, a fixed size with a close-box title
 * bar, password echo and label placement; each acts only on the widget passed in and keeps no
 * state.
 */
#include "host/forms/FormStyle.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

QFont DialogFont() {
  QFont font;
  // Qt tries the families in list order, so the later names are used only where the earlier ones
  // are not installed.
  font.setFamilies({"宋体", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  font.setPixelSize(12);
  return font;
}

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
