// TQtFormView: a Qt dialog built from its layout table (BuildForm) as the dialogs' wiring
// sees it (common/FormView.h). Close ends the dialog with done(): Accepted for
// TModalResult::OK, Rejected otherwise. The view belongs to the dialog it builds and must
// not outlive it. Window thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/FormLayout.h"
#include "common/FormView.h"

class TQtFormView final : public TFormView {
 public:
  // Builds `dialog` from `layout` (BuildForm, with its exceptions). `layout` must outlive
  // the view.
  TQtFormView(QDialog& dialog, const korvel::FormLayout& layout);
  TQtFormView(const TQtFormView&) = delete;
  TQtFormView& operator=(const TQtFormView&) = delete;

  std::string Text(std::string_view name) const override;
  void SetText(std::string_view name, std::string_view utf8) override;
  bool Checked(std::string_view name) const override;
  void SetChecked(std::string_view name, bool checked) override;
  void SelectItem(std::string_view name, int index) override;
  void SetEnabled(std::string_view name, bool enabled) override;
  void Focus(std::string_view name) override;
  void SetCaption(std::string_view utf8) override;
  void OnClick(std::string_view name, std::function<void()> handler) override;
  void Close(TModalResult result) override;

 private:
  bool SizedToText(std::string_view name) const;

  QDialog& dialog_;
  const korvel::FormLayout& layout_;
  std::map<std::string, std::function<void()>, std::less<>> on_click_;
};
