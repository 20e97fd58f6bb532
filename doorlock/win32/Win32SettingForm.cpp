#include <windows.h>

#include "doorlock/SettingBehaviour.h"
#include "doorlock/win32/Win32DoorlockForms.h"
#include "host/ErrorBox.h"
#include "host/win32/Win32Form.h"

namespace {

// Selects item `index` of a drop-down list; -1 leaves the list showing nothing.
void Select(const TWin32Form& form, const char* name, int index) {
  ::SendMessageW(form.Control(name), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

}  // namespace

void Win32ShowSettingForm() {
  TWin32Form form(kSettingFormLayout);
  const TSettingBehaviour behaviour;
  Select(form, "cbbType", behaviour.TypeIndex());
  Select(form, "cbbPort", behaviour.PortIndex());
  form.SetText("edtHotelFlag", behaviour.Stored().HotelFlag);
  form.OnClick("btnOK", [&] {
    Guarded([&] {
      behaviour.Accept({form.Text("cbbType"), form.Text("cbbPort"), form.Text("edtHotelFlag")});
    })();
    // OK closes the dialog also when saving failed: the new values already hold.
    form.Close(TModalResult::OK);
  });
  form.OnClick("btnCancel", [&] { form.Close(TModalResult::Cancel); });
  form.ShowModal();
}
