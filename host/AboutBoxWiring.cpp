/*
 * Applies a TAboutBox's texts to a built about form and makes btnOK close it.
 */
#include "common/FormView.h"
#include "host/AboutBox.h"

void WireAboutBox(TFormView& form, const TAboutBox& about) {
  form.SetCaption(about.Caption());
  form.SetText("lblAppTitle", about.AppTitle());
  form.OnClick("btnOK", [&form] { form.Close(TModalResult::OK); });
}
