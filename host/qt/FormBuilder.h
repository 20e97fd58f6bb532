// Builds a dialog from its layout table (common/FormLayout.h): one Qt widget per control,
// named after the control, at the table's place and size, in the table's Tab order, with
// the table's caption, font, default button (Enter) and cancel button (Esc), the focus on
// its first Tab stop. A window whose table names no default button has none: every push
// button has auto-default off, so Enter presses nothing. Without a cancel button Esc does
// nothing either. A masked edit keeps to its table's mask (host/qt/QtMaskedEdit.h); an
// editable combo box never adds what is typed to its items.
//
// Window thread only. The widgets belong to the dialog; pictures and the controls'
// behaviour are the caller's to add after the build.
#pragma once

#include <QWidget>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/FormLayout.h"

class QDialog;

// Gives `dialog` the caption, font and fixed client size of `layout` and makes its
// controls. Throws std::logic_error for a table that names a missing group box, a
// default or cancel button that is no button, or two controls of one name.
void BuildForm(QDialog* dialog, const korvel::FormLayout& layout);

// The control called `name` on `form`. Throws std::logic_error when there is none or it
// is not a T, so a table and its view cannot drift apart unnoticed.
QWidget* FindControlWidget(const QWidget& form, std::string_view name);

template <class T>
T* FindControl(const QWidget& form, std::string_view name) {
  T* control = qobject_cast<T*>(FindControlWidget(form, name));
  if (!control)
    throw std::logic_error("control " + std::string(name) + " is not a " +
                           T::staticMetaObject.className());
  return control;
}
