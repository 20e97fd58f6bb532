/*
 * Implements the form view interface over a QDialog that BuildForm fills from a layout table. Each
 * call finds its widget in the dialog by name and acts according to the widget's Qt type. A name
 * whose widget has no handled type throws std::logic_error through Refuse. Click handlers are kept
 * in on_click_ by name: the first OnClick for a name connects the button once, and later calls
 * only replace the stored handler.
 */
#include "host/qt/QtFormView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <stdexcept>

#include "host/qt/FormBuilder.h"

using korvel::ControlKind;
using korvel::ControlLayout;

namespace {

QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

[[noreturn]] void Refuse(std::string_view name, const char* what) {
  throw std::logic_error("control " + std::string(name) + " " + what);
}

}  // namespace

TQtFormView::TQtFormView(QDialog& dialog, const korvel::FormLayout& layout)
    : dialog_(dialog), layout_(layout) {
  BuildForm(&dialog, layout);
}

// A label with zero width and height in the table takes the size of its text. The table, not the
// widget, says so, which is why layout_ must outlive the view. A name that is not in the table
// gives false.
bool TQtFormView::SizedToText(std::string_view name) const {
  for (const ControlLayout& control : layout_.controls)
    if (control.name == name)
      return control.kind == ControlKind::Label && control.width == 0 && control.height == 0;
  return false;
}

std::string TQtFormView::Text(std::string_view name) const {
  QWidget* control = FindControlWidget(dialog_, name);
  // A masked edit is a QLineEdit, so its text comes back as shown, separators and blanks included.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
  if (auto* box = qobject_cast<QComboBox*>(control)) return box->currentText().toStdString();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
  Refuse(name, "has no text");
}

void TQtFormView::SetText(std::string_view name, std::string_view utf8) {
  QWidget* control = FindControlWidget(dialog_, name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(Q(utf8));
  } else if (auto* box = qobject_cast<QComboBox*>(control)) {
    box->setCurrentText(Q(utf8));
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(Q(utf8));
    // After the new text is set, a label sized to its text is resized to fit it.
    if (SizedToText(name)) label->adjustSize();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    memo->setPlainText(Q(utf8));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(Q(utf8));
  } else {
    Refuse(name, "has no text");
  }
}

bool TQtFormView::Checked(std::string_view name) const {
  return FindControl<QAbstractButton>(dialog_, name)->isChecked();
}

void TQtFormView::SetChecked(std::string_view name, bool checked) {
  FindControl<QAbstractButton>(dialog_, name)->setChecked(checked);
}

void TQtFormView::SelectItem(std::string_view name, int index) {
  FindControl<QComboBox>(dialog_, name)->setCurrentIndex(index);
}

void TQtFormView::SetEnabled(std::string_view name, bool enabled) {
  FindControlWidget(dialog_, name)->setEnabled(enabled);
}

void TQtFormView::Focus(std::string_view name) { FindControlWidget(dialog_, name)->setFocus(); }

void TQtFormView::SetCaption(std::string_view utf8) { dialog_.setWindowTitle(Q(utf8)); }

void TQtFormView::OnClick(std::string_view name, std::function<void()> handler) {
  auto* button = FindControl<QAbstractButton>(dialog_, name);
  const auto [entry, first] = on_click_.insert_or_assign(std::string(name), std::move(handler));
  if (!first) return;
  // A std::map node never moves, so this pointer to the key stays valid for the lambda as long as
  // the view lives.
  const std::string* key = &entry->first;
  // A copy runs, so a handler may give its control another one.
  QObject::connect(button, &QAbstractButton::clicked, &dialog_, [this, key] {
    // Looked up on each click, so the handler that runs is always the last one OnClick stored; an
    // empty handler does nothing.
    const std::function<void()> current = on_click_.at(*key);
    if (current) current();
  });
}

void TQtFormView::Close(TModalResult result) {
  // Only TModalResult::OK gives Accepted; every other result rejects the dialog.
  dialog_.done(result == TModalResult::OK ? QDialog::Accepted : QDialog::Rejected);
}
