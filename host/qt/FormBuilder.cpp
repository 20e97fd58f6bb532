/*
 * Turns a FormLayout table into child widgets of a dialog. BuildForm makes each control with
 * MakeWidget, places it and orders the Tab stops, then marks the default button and installs
 * TEscapeKey. A control whose group box is not yet built waits for a later round, so row order
 * need not follow nesting.
 */
#include "host/qt/FormBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <map>
#include <vector>

#include "host/qt/FormStyle.h"
#include "host/qt/QtMaskedEdit.h"

using korvel::ControlKind;
using korvel::ControlLayout;
using korvel::FormLayout;

namespace {

// The length is taken from the view, so the UTF-8 text need not be null-terminated.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Esc clicks the cancel button when the table names one and is swallowed otherwise, so
// the dialog's own Esc handling (reject) never runs behind the table's back.
class TEscapeKey : public QObject {
 public:
  TEscapeKey(QDialog* dialog, QPushButton* cancel) : QObject(dialog), cancel_(cancel) {
    dialog->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys other than a bare Esc, Esc with a modifier included, go on to the dialog unfiltered.
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    // A disabled or hidden cancel button is not clicked, yet Esc is still swallowed.
    if (cancel_ && cancel_->isEnabled() && cancel_->isVisible()) cancel_->click();
    return true;
  }

 private:
  QPushButton* cancel_;
};

QWidget* MakeWidget(const ControlLayout& control, QWidget* parent) {
  const QString caption = Text(control.caption);
  switch (control.kind) {
    case ControlKind::Label:
    case ControlKind::Image:
      // An Image becomes an empty label; its picture is set by the caller after the build.
      return new QLabel(control.kind == ControlKind::Label ? caption : QString(), parent);
    case ControlKind::Edit:
    case ControlKind::PasswordEdit:
    case ControlKind::MaskEdit: {
      // A MaskEdit with an empty mask falls back to a plain QLineEdit; in every edit the caption
      // becomes the starting text.
      auto* edit = control.kind == ControlKind::MaskEdit && !control.mask.empty()
                       ? new TMaskedLineEdit(control.mask, parent)
                       : new QLineEdit(parent);
      if (control.kind == ControlKind::PasswordEdit) SetPasswordEcho(edit);
      edit->setText(caption);
      return edit;
    }
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(caption, parent);
      if (control.vertical_scroll_bar) memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      return memo;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(caption, parent);
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(caption, parent);
    case ControlKind::RadioButton:
      return new QRadioButton(caption, parent);
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: {
      auto* box = new QComboBox(parent);
      box->setEditable(control.kind == ControlKind::ComboBox);
      box->setInsertPolicy(QComboBox::NoInsert);  // typed text selects, never adds
      // Each caption line becomes one item, so a caption of two lines gives two items; an empty
      // caption is skipped because splitting it would add one empty item.
      if (!control.caption.empty()) box->addItems(caption.split('\n'));
      return box;
    }
    case ControlKind::GroupBox:
      return new QGroupBox(caption, parent);
  }
  throw std::logic_error("control " + std::string(control.name) + " has an unknown kind");
}

void Place(QWidget* widget, const ControlLayout& control) {
  // Width and height both 0 mean natural size at (left, top); any other pair, even one with a
  // single zero, is applied as given.
  if (control.width == 0 && control.height == 0) {
    widget->move(control.left, control.top);
    widget->adjustSize();
  } else {
    widget->setGeometry(control.left, control.top, control.width, control.height);
  }
}

// Tab visits the controls with a place in the order, lowest first, and the window opens
// with the focus on the first; the others take the focus only when clicked.
void SetTabOrder(const std::vector<std::pair<const ControlLayout*, QWidget*>>& built) {
  std::vector<std::pair<int, QWidget*>> stops;
  for (const auto& [control, widget] : built) {
    // A negative tab_order means no Tab stop; such a widget that can take focus is cut down to
    // click focus, so Tab skips it.
    if (control->tab_order >= 0)
      stops.emplace_back(control->tab_order, widget);
    else if (widget->focusPolicy() != Qt::NoFocus)
      widget->setFocusPolicy(Qt::ClickFocus);
  }
  // stable_sort keeps equal tab_order values in table row order, which BuildForm restores before
  // calling.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < stops.size(); ++i)
    QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
  if (!stops.empty()) stops.front().second->setFocus();
}

QPushButton* NamedButton(const QDialog& dialog, std::string_view name) {
  // An empty name means no such button; a non-empty name must exist and be a QPushButton, or
  // FindControl throws.
  return name.empty() ? nullptr : FindControl<QPushButton>(dialog, name);
}

}  // namespace

void BuildForm(QDialog* dialog, const FormLayout& layout) {
  dialog->setObjectName(Text(layout.name));
  dialog->setWindowTitle(Text(layout.caption));
  SetFixedDialog(dialog, layout.client_width, layout.client_height);
  dialog->setFont(FormFont(layout.font_name, layout.font_pixel_height));

  // Group boxes may follow their contents in a table: build in rounds, each control
  // once its parent exists.
  std::map<std::string_view, QWidget*> by_name;
  std::vector<std::pair<const ControlLayout*, QWidget*>> built;
  std::vector<const ControlLayout*> waiting;
  for (const ControlLayout& control : layout.controls) waiting.push_back(&control);
  while (!waiting.empty()) {
    std::vector<const ControlLayout*> still_waiting;
    // by_name grows within the round, so a group box built earlier in the same round already
    // serves later children; rows [label in G, G] build G in round one and the label in round two.
    for (const ControlLayout* control : waiting) {
      QWidget* parent = dialog;
      if (!control->parent.empty()) {
        const auto found = by_name.find(control->parent);
        if (found == by_name.end()) {
          still_waiting.push_back(control);
          continue;
        }
        parent = found->second;
      }
      if (by_name.count(control->name))
        throw std::logic_error("two controls are called " + std::string(control->name));
      QWidget* widget = MakeWidget(*control, parent);
      widget->setObjectName(Text(control->name));
      widget->setEnabled(control->enabled);
      Place(widget, *control);
      by_name[control->name] = widget;
      built.emplace_back(control, widget);
    }
    // A round that builds nothing means every waiting parent is missing or part of a cycle, and
    // without this throw the loop would never end.
    if (still_waiting.size() == waiting.size())
      throw std::logic_error("control " + std::string(waiting.front()->name) +
                             " names a missing group box " + std::string(waiting.front()->parent));
    waiting = std::move(still_waiting);
  }

  // Back into the table's order of rows, which breaks ties in the Tab order.
  std::stable_sort(built.begin(), built.end(), [&layout](const auto& a, const auto& b) {
    // Rows are compared by their index in layout.controls, recovered from the pointers taken into
    // it.
    return a.first - layout.controls.data() < b.first - layout.controls.data();
  });
  SetTabOrder(built);
  if (QPushButton* default_button = NamedButton(*dialog, layout.default_button))
    default_button->setDefault(true);
  // Installed even without a cancel button, so a bare Esc never reaches the dialog's reject.
  new TEscapeKey(dialog, NamedButton(*dialog, layout.cancel_button));
}

QWidget* FindControlWidget(const QWidget& form, std::string_view name) {
  // findChild searches all descendants, so controls inside group boxes are found too.
  QWidget* control = form.findChild<QWidget*>(Text(name));
  if (!control) throw std::logic_error("no control is called " + std::string(name));
  return control;
}
