/*
 * Each function builds one host dialog as a TWin32Form from its layout table, gives its image
 * control a picture, wires the behaviour object to the form and runs it modally. The form and the
 * behaviour object live only for the call.
 */
#include "host/win32/Win32HostDialogs.h"

#include "host/AboutBox.h"
#include "host/PasswordChange.h"
#include "host/PasswordPrompt.h"
#include "host/win32/Win32Form.h"
#include "host/win32/Win32Pictures.h"

bool Win32CheckAdminPassword(HWND owner) {
  TWin32Form form(kCheckPasswordFormLayout, owner);
  // From here the form owns the picture and deletes it after its window.
  form.SetPicture("Image1", CreatePadlockPicture(32, false));
  const TPasswordPrompt prompt;
  WirePasswordPrompt(form, prompt);
  // Only a close with OK counts; Cancel, Esc and the close box give false.
  return form.ShowModal() == TModalResult::OK;
}

void Win32ChangeAdminPassword(HWND owner) {
  TWin32Form form(kChangePasswordFormLayout, owner);
  form.SetPicture("Image1", CreatePadlockPicture(48, true));
  const TPasswordChange change;
  WirePasswordChange(form, change);
  form.ShowModal();
}

void Win32ShowAboutBox(const std::string& title) {
  TWin32Form form(kAboutFormLayout);
  form.SetPicture("Image1", CreateProductPicture());
  const TAboutBox about(title);
  WireAboutBox(form, about);
  form.ShowModal();
}
