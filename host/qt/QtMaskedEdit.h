// A Qt line edit that keeps to an edit mask (common/EditMask.h) by the same rules as the
// Win32 one (host/win32/Win32MaskedEdit.h): it always shows the mask's separators with a
// character or the blank in every input position; a typed character lands only in an
// input position that takes it (others are refused), the caret passes over separators,
// and Backspace, Delete and Cut blank positions instead of shifting the text. Paste types
// the clipboard's characters one by one. A text set from outside (setText, clear) fills
// the input positions in order and puts the caret at the start; text() is always what the
// edit shows, separators and blanks included.
//
// Window thread only.
#pragma once

#include <QLineEdit>
#include <string_view>

#include "common/EditMask.h"

class TMaskedLineEdit : public QLineEdit {
 public:
  // `mask` as the layout tables give it, e.g. "!99:99;0;_".
  TMaskedLineEdit(std::string_view mask, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void Show(const TEditMask::TEdited& edited);
  // Types `text` character by character from the selection on, skipping what is refused.
  void TypeText(const QString& text);
  void Erase(bool backward);
  void ShowSetText(const QString& text);

  const TEditMask mask_;
  bool showing_ = false;  // the text changes through Show, not from outside
};
