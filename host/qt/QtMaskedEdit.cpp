/*
 * Routes every change to the line edit's text through TEditMask. Typed and pasted characters go to
 * TypeText; Backspace, Delete and Cut go to Erase. Both write the mask's result back through Show.
 * Show raises showing_ around its own setText, so the textChanged signal that setText causes is
 * not taken for text from outside. Any other change is reshaped by ShowSetText.
 */
#include "host/qt/QtMaskedEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <string>

namespace {

struct TSelection {
  size_t from, to;
};

TSelection SelectionOf(const QLineEdit& edit) {
  if (!edit.hasSelectedText()) {
    // With no selection the range is empty at the caret: a caret at 3 gives 3 to 3.
    const auto caret = static_cast<size_t>(edit.cursorPosition());
    return {caret, caret};
  }
  return {static_cast<size_t>(edit.selectionStart()), static_cast<size_t>(edit.selectionEnd())};
}

// Keys that would remove or move separators with the text around them: a word, a line, an
// undo step. The mask has no meaning for them, so they do nothing.
bool IsRefusedEdit(const QKeyEvent& event) {
  for (QKeySequence::StandardKey key :
       {QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine, QKeySequence::Undo,
        QKeySequence::Redo})
    if (event.matches(key)) return true;
  return false;
}

}  // namespace

TMaskedLineEdit::TMaskedLineEdit(std::string_view mask, QWidget* parent)
    : QLineEdit(parent), mask_(mask) {
  // Starts from an empty text, so the edit shows the mask's separators and blanks from the first
  // paint.
  ShowSetText(QString());
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showing_) ShowSetText(text);
  });
}

void TMaskedLineEdit::ShowSetText(const QString& text) {
  Show({mask_.Shown(text.toStdU16String()), 0});
}

void TMaskedLineEdit::Show(const TEditMask::TEdited& edited) {
  showing_ = true;
  setText(QString::fromStdU16String(edited.shown));
  setCursorPosition(static_cast<int>(edited.caret));
  showing_ = false;
}

void TMaskedLineEdit::TypeText(const QString& text) {
  const TSelection selection = SelectionOf(*this);
  TEditMask::TEdited edited{this->text().toStdU16String(), selection.from};
  size_t to = selection.to;
  for (char16_t c : text.toStdU16String()) {
    if (auto typed = mask_.Type(edited.shown, edited.caret, to, c)) edited = *typed;
    // Only the first character replaces the selection; each later one goes in where the last left
    // the caret. For a selection from 2 to 5 and the text "12", '1' replaces 2 to 5, and '2' gets
    // the empty range at the new caret.
    to = edited.caret;
  }
  Show(edited);
}

void TMaskedLineEdit::Erase(bool backward) {
  const TSelection selection = SelectionOf(*this);
  Show(mask_.Erase(text().toStdU16String(), selection.from, selection.to, backward));
}

void TMaskedLineEdit::keyPressEvent(QKeyEvent* event) {
  if (IsRefusedEdit(*event)) return;
  if (event->matches(QKeySequence::Cut)) {
    // The selection goes to the clipboard before Erase blanks it.
    if (hasSelectedText()) QApplication::clipboard()->setText(selectedText());
    Erase(false);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    TypeText(QApplication::clipboard()->text());
    return;
  }
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
    Erase(event->key() == Qt::Key_Backspace);
    return;
  }
  const QString typed = event->text();
  const bool printable = !typed.isEmpty() && typed.front().isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (!printable) {
    QLineEdit::keyPressEvent(event);  // the caret's moves, copying, Enter and Tab
    return;
  }
  TypeText(typed);
}

void TMaskedLineEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) TypeText(event->commitString());
  // The event is accepted so that QLineEdit does not insert the commit string itself; only the
  // committed string reaches the mask.
  event->accept();
}
