/*
 * Connects each button of a dialog built from the layout to one call on the behaviour.
 */
#include "common/FormView.h"
#include "host/ErrorBox.h"
#include "member/MemberTestBehaviour.h"

// The handlers capture form and behaviour by reference.
void WireMemberTestForm(TFormView& form, const TMemberTestBehaviour& behaviour) {
  form.OnClick("OpenPortBtn", Guarded([&behaviour] { behaviour.OpenPort(); }));
  form.OnClick("beepBtn", Guarded([&behaviour] { behaviour.Beep(); }));
  form.OnClick("ClosePortBtn", Guarded([&behaviour] { behaviour.ClosePort(); }));
  // The channel box's text is read at each click, so a typed channel takes effect.
  form.OnClick("ReadCardBtn", Guarded([&form, &behaviour] {
                 const TMemberCardShown shown = behaviour.ReadCard(form.Text("ChannelCmb"));
                 form.SetText("CardNoEdit", shown.CardNo);
                 form.SetText("PasswordEdit", shown.Password);
               }));
  // The card number comes from the edit box as it reads at the click.
  form.OnClick("WriteCardBtn", Guarded([&form, &behaviour] {
                 behaviour.WriteCard(form.Text("CardNoEdit"), form.Text("ChannelCmb"));
               }));
}
