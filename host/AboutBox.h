// The about box: which interface runs, its version and its maker. Its layout, and the
// texts it takes from the interface title. Window thread only.
#pragma once

#include <string>

#include "common/FormLayout.h"

// Image1 (sized to the product picture), lblAppTitle (empty: set from the title),
// lblVersion, lblCopyright, lblCompany, mmo (disabled, with a vertical scroll bar) and
// btnOK "确定(&O)", which closes the box. No default or cancel button.
extern const korvel::FormLayout kAboutFormLayout;

class TAboutBox {
 public:
  explicit TAboutBox(std::string title) : title_(std::move(title)) {}

  // "关于 " and the interface title.
  std::string Caption() const { return "关于 " + title_; }
  // The text of lblAppTitle.
  const std::string& AppTitle() const { return title_; }

 private:
  std::string title_;
};

class TFormView;

// Wires a window built from kAboutFormLayout to `about`, for every toolkit: its caption,
// lblAppTitle, and btnOK, which closes it with TModalResult::OK. The picture is the
// view's. Both must outlive the window.
void WireAboutBox(TFormView& form, const TAboutBox& about);
