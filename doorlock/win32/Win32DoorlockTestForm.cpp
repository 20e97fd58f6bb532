/*
 * Builds the test dialog from its layout, lets the behaviour wire its buttons, then shows it
 * modally.
 */
#include "doorlock/DoorlockTestBehaviour.h"
#include "doorlock/win32/Win32DoorlockForms.h"
#include "host/win32/Win32Form.h"

void Win32ShowDoorlockTestForm() {
  TWin32Form form(kDoorlockTestFormLayout);
  const TDoorlockTestBehaviour behaviour;
  WireDoorlockTestForm(form, behaviour);
  form.ShowModal();
}
