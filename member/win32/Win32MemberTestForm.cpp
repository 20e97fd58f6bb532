/*
 * Builds the Win32 dialog from the shared layout, wires it to a local behaviour, and shows it
 * modally; both locals outlive ShowModal.
 */
#include "host/win32/Win32Form.h"
#include "member/MemberTestBehaviour.h"
#include "member/win32/Win32MemberForms.h"

void Win32ShowMemberTestForm() {
  TWin32Form form(kMemberTestFormLayout);
  const TMemberTestBehaviour behaviour;
  WireMemberTestForm(form, behaviour);
  form.ShowModal();
}
