#include "doorlock/DoorlockTestBehaviour.h"
#include "doorlock/win32/Win32DoorlockForms.h"
#include "host/ErrorBox.h"
#include "host/win32/Win32Form.h"

void Win32ShowDoorlockTestForm() {
  TWin32Form form(kDoorlockTestFormLayout);
  const TDoorlockTestBehaviour behaviour;
  form.SetText("CheckInDateTimeTxt", behaviour.InitialCheckIn());
  form.SetText("CheckOutDateTimeTxt", behaviour.InitialCheckOut());

  form.OnClick("OpenPortBtn", Guarded([&] { behaviour.OpenPort(); }));
  form.OnClick("beepBtn", Guarded([&] { behaviour.Beep(); }));
  form.OnClick("ClosePortBtn", Guarded([&] { behaviour.ClosePort(); }));
  form.OnClick("EraseCardBtn", Guarded([&] { behaviour.EraseCard(); }));
  form.OnClick("ReadCardBtn", Guarded([&] { form.SetText("CardNoTxt", behaviour.ReadCard()); }));
  // The outcome of a write is not shown, nor the new card number.
  form.OnClick(
      "WriteCardBtn", Guarded([&] {
        behaviour.WriteCard({form.Text("RoomBuildingCodeTxt"), form.Text("RoomFloorCodeTxt"),
                             form.Text("RoomNoTxt"), form.Text("CheckInDateTimeTxt"),
                             form.Text("CheckOutDateTimeTxt"), form.Checked("IsCopyCheckBox")});
      }));
  form.ShowModal();
}
