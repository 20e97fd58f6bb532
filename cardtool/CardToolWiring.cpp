#include <exception>
#include <optional>
#include <string_view>

#include "cardtool/CardToolBehaviour.h"
#include "cardtool/MaskedText.h"
#include "cardtool/ToolMessageBox.h"
#include "common/DateTime.h"
#include "common/FormView.h"

namespace {

// What the operator typed into the control called `name`: without the separators and
// blanks of its mask, where the table gives it one.
std::string Typed(const TFormView& form, const korvel::FormLayout& layout, std::string_view name) {
  for (const korvel::ControlLayout& control : layout.controls)
    if (control.name == name) return TypedCharacters(control.mask, form.Text(name));
  return form.Text(name);
}

TCardFields Fields(const TFormView& form, const korvel::FormLayout& layout) {
  const auto typed = [&](std::string_view name) { return Typed(form, layout, name); };
  return {typed("Edit0"), typed("Edit1"), typed("Edit2"),  typed("Edit3"),
          typed("Edit4"), typed("Edit5"), typed("Edit6"),  typed("EDIT7"),
          typed("EDIT8"), typed("Edit9"), typed("edit10"), typed("Edit11")};
}

void Show(TFormView& form, const TCardFields& fields) {
  form.SetText("Edit0", fields.CardType);
  form.SetText("Edit1", fields.HotelCode);
  form.SetText("Edit2", fields.Area);
  form.SetText("Edit3", fields.Floor);
  form.SetText("Edit4", fields.Room);
  form.SetText("Edit5", fields.SerialNo);
  form.SetText("Edit6", fields.Termination);
  form.SetText("EDIT7", fields.ValidFrom);
  form.SetText("EDIT8", fields.ValidTo);
  form.SetText("Edit9", fields.PeriodFrom);
  form.SetText("edit10", fields.PeriodTo);
  form.SetText("Edit11", fields.Extension);
}

void ShowState(TFormView& form, const TCardTool& tool) {
  form.SetText("lstexesta", tool.Status());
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
                 tool.Open(tool.Edition() == TToolEdition::Full ? form.Text("ComboBox1") : "");
                 ShowState(form, tool);
               }));
  form.OnClick("butBeep", reported([&tool] { tool.Beep(); }));
  form.OnClick("butWr", reported([&form, &tool, &layout] {
                 tool.Write(Fields(form, layout));
                 ShowState(form, tool);
               }));
  form.OnClick("butRD", reported([&form, &tool] {
                 const std::optional<TCardFields> card = tool.Read();
                 ShowState(form, tool);
                 if (card) Show(form, *card);
               }));
  form.OnClick("butClose", [&form] { form.Close(TModalResult::Cancel); });
}
