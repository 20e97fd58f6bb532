#include "common/FormView.h"
#include "doorlock/SettingBehaviour.h"
#include "host/ErrorBox.h"

void WireSettingForm(TFormView& form, const TSettingBehaviour& behaviour) {
  form.SelectItem("cbbType", behaviour.TypeIndex());
  // A stored port the list lacks (a device path) is shown as typed text.
  const int port = behaviour.PortIndex();
  form.SelectItem("cbbPort", port);
  if (port < 0) form.SetText("cbbPort", behaviour.StoredValues().CommPort);
  form.SetText("edtHotelFlag", behaviour.StoredValues().HotelFlag);

  form.OnClick("btnOK", [&form, &behaviour] {
    Guarded([&form, &behaviour] {
      behaviour.Accept({form.Text("cbbType"), form.Text("cbbPort"), form.Text("edtHotelFlag")});
    })();
    // OK closes the dialog also when saving failed: the new values already hold.
    form.Close(TModalResult::OK);
  });
  form.OnClick("btnCancel", [&form] { form.Close(TModalResult::Cancel); });
}
