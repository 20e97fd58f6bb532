/*
 * Connects the prompt's buttons inside Guarded. On OK, a correct entry closes the prompt with OK,
 * and a wrong one puts the focus back in edtPswd for another try. Cancel closes at once.
 */
#include "common/FormView.h"
#include "host/ErrorBox.h"
#include "host/PasswordPrompt.h"

void WirePasswordPrompt(TFormView& form, const TPasswordPrompt& prompt) {
  form.OnClick("btnOK", Guarded([&form, &prompt] {
                 if (prompt.btnOKClick(form.Text("edtPswd")))
                   form.Close(TModalResult::OK);
                 else
                   form.Focus("edtPswd");
               }));
  form.OnClick("btnCancel", [&form] { form.Close(TModalResult::Cancel); });
}
