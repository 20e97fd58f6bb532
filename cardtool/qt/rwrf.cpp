#include "cardtool/qt/rwrf.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>
#include <optional>
#include <string>

#include "cardtool/MaskedText.h"
#include "cardtool/ToolMessageBox.h"
#include "host/qt/FormBuilder.h"

namespace {

// A click's error ends the click and is shown to the operator, captioned with the
// program's name.
template <class Handler>
auto Reported(Handler handler) {
  return [handler] {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowToolError(error, QCoreApplication::applicationName().toStdString());
    }
  };
}

void SetText(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
}

}  // namespace

TForm1::TForm1(TToolEdition edition, QWidget* parent)
    : QDialog(parent), layout_(CardToolLayout(edition)), tool_(edition) {
  BuildForm(this, layout_);
  Edit0 = FindControl<QLineEdit>(*this, "Edit0");
  Edit1 = FindControl<QLineEdit>(*this, "Edit1");
  Edit2 = FindControl<QLineEdit>(*this, "Edit2");
  Edit3 = FindControl<QLineEdit>(*this, "Edit3");
  Edit4 = FindControl<QLineEdit>(*this, "Edit4");
  Edit5 = FindControl<QLineEdit>(*this, "Edit5");
  Edit6 = FindControl<QLineEdit>(*this, "Edit6");
  EDIT7 = FindControl<QLineEdit>(*this, "EDIT7");
  EDIT8 = FindControl<QLineEdit>(*this, "EDIT8");
  Edit9 = FindControl<QLineEdit>(*this, "Edit9");
  edit10 = FindControl<QLineEdit>(*this, "edit10");
  Edit11 = FindControl<QLineEdit>(*this, "Edit11");
  lstexesta = FindControl<QLabel>(*this, "lstexesta");
  ComboBox1 = edition == TToolEdition::Full ? FindControl<QComboBox>(*this, "ComboBox1") : nullptr;
  butOpen = FindControl<QPushButton>(*this, "butOpen");
  butBeep = FindControl<QPushButton>(*this, "butBeep");
  butWr = FindControl<QPushButton>(*this, "butWr");
  butRD = FindControl<QPushButton>(*this, "butRD");
  butClose = FindControl<QPushButton>(*this, "butClose");

  const TCardTool::TValidity validity = TCardTool::InitialValidity(korvel::Now());
  SetText(EDIT7, validity.From);
  SetText(EDIT8, validity.To);

  connect(butOpen, &QPushButton::clicked, this, Reported([this] {
            tool_.Open(ComboBox1 ? ComboBox1->currentText().toStdString() : std::string());
            ShowState();
          }));
  connect(butBeep, &QPushButton::clicked, this, Reported([this] { tool_.Beep(); }));
  connect(butWr, &QPushButton::clicked, this, Reported([this] {
            tool_.Write(Fields());
            ShowState();
          }));
  connect(butRD, &QPushButton::clicked, this, Reported([this] {
            const std::optional<TCardFields> card = tool_.Read();
            ShowState();
            if (card) Show(*card);
          }));
  connect(butClose, &QPushButton::clicked, this, &QWidget::close);
}

void TForm1::closeEvent(QCloseEvent* event) {
  tool_.Close();
  event->accept();
}

TCardFields TForm1::Fields() const {
  const auto typed = [this](const QLineEdit* edit) {
    const std::string name = edit->objectName().toStdString();
    for (const korvel::ControlLayout& control : layout_.controls)
      if (control.name == name)
        return TypedCharacters(control.mask, edit->displayText().toStdString());
    return edit->text().toStdString();
  };
  return {typed(Edit0), typed(Edit1), typed(Edit2), typed(Edit3), typed(Edit4),  typed(Edit5),
          typed(Edit6), typed(EDIT7), typed(EDIT8), typed(Edit9), typed(edit10), typed(Edit11)};
}

void TForm1::Show(const TCardFields& fields) {
  SetText(Edit0, fields.CardType);
  SetText(Edit1, fields.HotelCode);
  SetText(Edit2, fields.Area);
  SetText(Edit3, fields.Floor);
  SetText(Edit4, fields.Room);
  SetText(Edit5, fields.SerialNo);
  SetText(Edit6, fields.Termination);
  SetText(EDIT7, fields.ValidFrom);
  SetText(EDIT8, fields.ValidTo);
  SetText(Edit9, fields.PeriodFrom);
  SetText(edit10, fields.PeriodTo);
  SetText(Edit11, fields.Extension);
}

void TForm1::ShowState() {
  lstexesta->setText(QString::fromStdString(tool_.Status()));
  for (QPushButton* button : {butWr, butRD, butBeep})
    button->setEnabled(tool_.CardButtonsEnabled());
}
