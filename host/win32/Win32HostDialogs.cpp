#include "host/win32/Win32HostDialogs.h"

#include "host/AboutBox.h"
#include "host/ErrorBox.h"
#include "host/PasswordChange.h"
#include "host/PasswordPrompt.h"
#include "host/win32/Win32Form.h"
#include "host/win32/Win32Pictures.h"

bool Win32CheckAdminPassword(HWND owner) {
  TWin32Form form(kCheckPasswordFormLayout, owner);
  form.SetPicture("Image1", CreatePadlockPicture(32, false));
  const TPasswordPrompt prompt;
  form.OnClick("btnOK", Guarded([&] {
                 if (prompt.btnOKClick(form.Text("edtPswd")))
                   form.Close(TModalResult::OK);
                 else
                   form.Focus("edtPswd");
               }));
  form.OnClick("btnCancel", [&] { form.Close(TModalResult::Cancel); });
  return form.ShowModal() == TModalResult::OK;
}

void Win32ChangeAdminPassword(HWND owner) {
  TWin32Form form(kChangePasswordFormLayout, owner);
  form.SetPicture("Image1", CreatePadlockPicture(48, true));
  const TPasswordChange change;
  form.OnClick("btnOK", Guarded([&] {
                 if (change.btnOKClick(form.Text("edtPswd"), form.Text("edtConfirmPswd")))
                   form.Close(TModalResult::OK);
               }));
  form.OnClick("btnCancel", [&] { form.Close(TModalResult::Cancel); });
  form.ShowModal();
}

void Win32ShowAboutBox(const std::string& title) {
  TWin32Form form(kAboutFormLayout);
  const TAboutBox about(title);
  form.SetCaption(about.Caption());
  form.SetPicture("Image1", CreateProductPicture());
  form.SetText("lblAppTitle", about.AppTitle());
  form.OnClick("btnOK", [&] { form.Close(TModalResult::OK); });
  form.ShowModal();
}
