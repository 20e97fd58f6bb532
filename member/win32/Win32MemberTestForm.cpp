#include "host/ErrorBox.h"
#include "host/win32/Win32Form.h"
#include "member/MemberTestBehaviour.h"
#include "member/win32/Win32MemberForms.h"

void Win32ShowMemberTestForm() {
  TWin32Form form(kMemberTestFormLayout);
  const TMemberTestBehaviour behaviour;

  form.OnClick("OpenPortBtn", Guarded([&] { behaviour.OpenPort(); }));
  form.OnClick("beepBtn", Guarded([&] { behaviour.Beep(); }));
  form.OnClick("ClosePortBtn", Guarded([&] { behaviour.ClosePort(); }));
  form.OnClick("ReadCardBtn", Guarded([&] {
                 const TMemberCardShown shown = behaviour.ReadCard(form.Text("ChannelCmb"));
                 form.SetText("CardNoEdit", shown.CardNo);
                 form.SetText("PasswordEdit", shown.Password);
               }));
  form.OnClick("WriteCardBtn", Guarded([&] {
                 behaviour.WriteCard(form.Text("CardNoEdit"), form.Text("ChannelCmb"));
               }));
  form.ShowModal();
}
