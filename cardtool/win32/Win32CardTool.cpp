#include "cardtool/win32/Win32CardTool.h"

#include <exception>
#include <optional>
#include <string_view>

#include "cardtool/MaskedText.h"
#include "cardtool/ToolMessageBox.h"
#include "common/DateTime.h"
#include "host/win32/Win32Form.h"

namespace {

// What the operator typed into the control called `name`: without the separators and
// blanks of its mask, where the table gives it one.
std::string Typed(const TWin32Form& form, const korvel::FormLayout& layout, std::string_view name) {
  for (const korvel::ControlLayout& control : layout.controls)
    if (control.name == name) return TypedCharacters(control.mask, form.Text(name));
  return form.Text(name);
}

TCardFields Fields(const TWin32Form& form, const korvel::FormLayout& layout) {
  const auto typed = [&](std::string_view name) { return Typed(form, layout, name); };
  return {typed("Edit0"), typed("Edit1"), typed("Edit2"),  typed("Edit3"),
          typed("Edit4"), typed("Edit5"), typed("Edit6"),  typed("EDIT7"),
          typed("EDIT8"), typed("Edit9"), typed("edit10"), typed("Edit11")};
}

void Show(TWin32Form& form, const TCardFields& fields) {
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

void ShowState(TWin32Form& form, const TCardTool& tool) {
  form.SetText("lstexesta", tool.Status());
  for (const char* button : {"butWr", "butRD", "butBeep"})
    ::EnableWindow(form.Control(button), tool.CardButtonsEnabled());
}

}  // namespace

void RunWin32CardTool(TToolEdition edition, const std::string& program_name) {
  const korvel::FormLayout& layout = CardToolLayout(edition);
  TWin32Form form(layout);
  TCardTool tool(edition);

  const TCardTool::TValidity validity = TCardTool::InitialValidity(korvel::Now());
  form.SetText("EDIT7", validity.From);
  form.SetText("EDIT8", validity.To);

  // A click's error ends the click and is shown to the operator.
  const auto reported = [&program_name](auto handler) {
    return [handler, &program_name] {
      try {
        handler();
      } catch (const std::exception& error) {
        ShowToolError(error, program_name);
      }
    };
  };
  form.OnClick("butOpen", reported([&] {
                 tool.Open(edition == TToolEdition::Full ? form.Text("ComboBox1") : "");
                 ShowState(form, tool);
               }));
  form.OnClick("butBeep", reported([&] { tool.Beep(); }));
  form.OnClick("butWr", reported([&] {
                 tool.Write(Fields(form, layout));
                 ShowState(form, tool);
               }));
  form.OnClick("butRD", reported([&] {
                 const std::optional<TCardFields> card = tool.Read();
                 ShowState(form, tool);
                 if (card) Show(form, *card);
               }));
  form.OnClick("butClose", [&] { form.Close(TModalResult::Cancel); });

  form.ShowModal();
  tool.Close();
}
