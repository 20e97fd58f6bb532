/*
 * Connects a window built from the card tool's layout to a TCardTool. Each click reads the edits
 * into a TCardFields, calls the tool, then copies the tool's status and button flag back to the
 * window. One table, kFieldEdits, maps edit names to card fields, both for reading the window and
 * for showing a read card.
 */
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "cardtool/CardToolBehaviour.h"
#include "cardtool/MaskedText.h"
#include "cardtool/ToolMessageBox.h"
#include "common/DateTime.h"
#include "common/FormView.h"

namespace {

// What the operator typed into the control called `name`: without the separators and
// blanks of its mask, where the table gives it one.
std::string Typed(const TFormView& form, const korvel::FormLayout& layout, std::string_view name) {
  // A linear search by name; a control found with an empty mask comes back as shown, and a name
  // missing from the layout gives the raw text.
  for (const korvel::ControlLayout& control : layout.controls)
    if (control.name == name) return TypedCharacters(control.mask, form.Text(name));
  return form.Text(name);
}

// Which edit shows which field of the card.
constexpr std::pair<std::string_view, std::string TCardFields::*> kFieldEdits[] = {
    {"Edit0", &TCardFields::CardType},    {"Edit1", &TCardFields::HotelCode},
    {"Edit2", &TCardFields::Area},        {"Edit3", &TCardFields::Floor},
    {"Edit4", &TCardFields::Room},        {"Edit5", &TCardFields::SerialNo},
    {"Edit6", &TCardFields::Termination}, {"EDIT7", &TCardFields::ValidFrom},
    {"EDIT8", &TCardFields::ValidTo},     {"Edit9", &TCardFields::PeriodFrom},
    {"edit10", &TCardFields::PeriodTo},   {"Edit11", &TCardFields::Extension}};

TCardFields Fields(const TFormView& form, const korvel::FormLayout& layout) {
  TCardFields fields;
  // Fills each member through its member pointer, so a member left out of kFieldEdits stays empty.
  for (const auto& [name, field] : kFieldEdits) fields.*field = Typed(form, layout, name);
  return fields;
}

void Show(TFormView& form, const TCardFields& fields) {
  for (const auto& [name, field] : kFieldEdits) form.SetText(name, fields.*field);
}

void ShowState(TFormView& form, const TCardTool& tool) {
  form.SetText("lstexesta", tool.Status());
  // All three card buttons follow the one flag.
  for (const char* button : {"butWr", "butRD", "butBeep"})
    form.SetEnabled(button, tool.CardButtonsEnabled());
}

}  // namespace

void WireCardTool(TFormView& form, TCardTool& tool, const std::string& program_name) {
  const korvel::FormLayout& layout = CardToolLayout(tool.Edition());
  const TCardTool::TValidity validity = TCardTool::InitialValidity(korvel::Now());
  form.SetText("EDIT7", validity.From);
  form.SetText("EDIT8", validity.To);

  // A click's error ends the click and is shown to the operator.
  const auto reported = [program_name](auto handler) {
    return [handler, program_name] {
      try {
        handler();
      } catch (const std::exception& error) {
        ShowToolError(error, program_name);
      }
    };
  };
  form.OnClick("butOpen", reported([&form, &tool] {
                 // The plain edition passes an empty digit, which Open does not use there.
                 tool.Open(tool.Edition() == TToolEdition::Full ? form.Text("ComboBox1") : "");
                 ShowState(form, tool);
               }));
  form.OnClick("butBeep", reported([&tool] { tool.Beep(); }));
  form.OnClick("butWr", reported([&form, &tool, &layout] {
                 tool.Write(Fields(form, layout));
                 // Skipped when Write throws, so the status line and buttons stay as they were
                 // shown.
                 ShowState(form, tool);
               }));
  form.OnClick("butRD", reported([&form, &tool] {
                 const std::optional<TCardFields> card = tool.Read();
                 // The status is shown first; on nullopt the edits keep what the operator typed.
                 ShowState(form, tool);
                 if (card) Show(form, *card);
               }));
  form.OnClick("butClose", [&form] { form.Close(TModalResult::Cancel); });
}
