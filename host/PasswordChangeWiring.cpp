/*
 * Connects the dialog's buttons. OK runs btnOKClick inside Guarded and closes with OK only when it
 * returns true; Cancel closes at once.
 */
#include "common/FormView.h"
#include "host/ErrorBox.h"
#include "host/PasswordChange.h"

void WirePasswordChange(TFormView& form, const TPasswordChange& change) {
  form.OnClick("btnOK", Guarded([&form, &change] {
                 if (change.btnOKClick(form.Text("edtPswd"), form.Text("edtConfirmPswd")))
                   form.Close(TModalResult::OK);
               }));
  form.OnClick("btnCancel", [&form] { form.Close(TModalResult::Cancel); });
}
