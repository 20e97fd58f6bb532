/*
 * Connects a form view to the test behaviour. It first fills the two stay edits, then binds each
 * button's click to one behaviour call wrapped in Guarded.
 */
#include "common/FormView.h"
#include "doorlock/DoorlockTestBehaviour.h"
#include "host/ErrorBox.h"

void WireDoorlockTestForm(TFormView& form, const TDoorlockTestBehaviour& behaviour) {
  form.SetText("CheckInDateTimeTxt", behaviour.InitialCheckIn());
  form.SetText("CheckOutDateTimeTxt", behaviour.InitialCheckOut());

  form.OnClick("OpenPortBtn", Guarded([&behaviour] { behaviour.OpenPort(); }));
  form.OnClick("beepBtn", Guarded([&behaviour] { behaviour.Beep(); }));
  form.OnClick("ClosePortBtn", Guarded([&behaviour] { behaviour.ClosePort(); }));
  form.OnClick("EraseCardBtn", Guarded([&behaviour] { behaviour.EraseCard(); }));
  // The read's number goes into CardNoTxt as decimal text, and is "0" when no device is set.
  form.OnClick("ReadCardBtn",
               Guarded([&form, &behaviour] { form.SetText("CardNoTxt", behaviour.ReadCard()); }));
  // The outcome of a write is not shown, nor the new card number.
  form.OnClick(
      "WriteCardBtn", Guarded([&form, &behaviour] {
        // The texts and the check box are read at click time, so anything typed after the window
        // opens is used.
        behaviour.WriteCard({form.Text("RoomBuildingCodeTxt"), form.Text("RoomFloorCodeTxt"),
                             form.Text("RoomNoTxt"), form.Text("CheckInDateTimeTxt"),
                             form.Text("CheckOutDateTimeTxt"), form.Checked("IsCopyCheckBox")});
      }));
}
