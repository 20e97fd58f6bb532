#include "cardtool/MaskedText.h"

#include <QLineEdit>

namespace {

// Whether a mask character stands for a position the operator types into.
bool IsInputCharacter(QChar c) { return QStringLiteral("AaNnXx90Dd#HhBb").contains(c); }

}  // namespace

QString TypedCharacters(const QLineEdit& edit) {
  const QString mask = edit.inputMask().section(';', 0, 0);
  if (mask.isEmpty()) return edit.text();
  // displayText() holds one character per position of the mask: the typed character, the
  // blank character or the separator. The case markers ">", "<", "!" take no position;
  // "\" makes the next mask character a separator.
  const QString shown = edit.displayText();
  const QString blank = edit.inputMask().section(';', 1, 1);
  const QChar blank_char = blank.isEmpty() ? QChar(' ') : blank.front();
  QString typed;
  qsizetype position = 0;
  for (qsizetype i = 0; i < mask.size() && position < shown.size(); ++i) {
    const QChar c = mask[i];
    if (c == '>' || c == '<' || c == '!') continue;
    if (c == '\\') {
      ++i;
      ++position;
      continue;
    }
    if (IsInputCharacter(c) && shown[position] != blank_char) typed += shown[position];
    ++position;
  }
  return typed;
}
