/*
 * Builds the settings dialog from its layout, wires the behaviour's handlers, then shows it
 * modally.
 */
#include "doorlock/SettingBehaviour.h"
#include "doorlock/win32/Win32DoorlockForms.h"
#include "host/win32/Win32Form.h"

void Win32ShowSettingForm() {
  TWin32Form form(kSettingFormLayout);
  const TSettingBehaviour behaviour;
  WireSettingForm(form, behaviour);
  form.ShowModal();
}
