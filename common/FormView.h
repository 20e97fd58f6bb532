// A window built from its layout table (common/FormLayout.h) as the code that wires it to
// its behaviour sees it: controls found by their table names, their texts and states read
// and set, their clicks handled, the window closed with a result. Each dialog's wiring is
// written once against this and serves every toolkit: the Qt form builder and the Win32
// form implement it.
//
// Window thread only. A name the table does not hold, or a control of a kind the call
// does not fit, throws std::logic_error, so a table and its wiring cannot drift apart.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum class TModalResult { None, OK, Cancel };

class TFormView {
 public:
  // UTF-8. An edit's text (a masked edit's as shown, separators and blanks included; a
  // password edit's as typed), a combo box's edit or selected item, a label's caption.
  virtual std::string Text(std::string_view name) const = 0;
  // A label the table sizes to its caption takes the new text's size; a masked edit shows
  // the text through its mask.
  virtual void SetText(std::string_view name, std::string_view utf8) = 0;
  virtual bool Checked(std::string_view name) const = 0;
  virtual void SetChecked(std::string_view name, bool checked) = 0;
  // Selects item `index` of a combo box; -1 leaves it showing nothing.
  virtual void SelectItem(std::string_view name, int index) = 0;
  virtual void SetEnabled(std::string_view name, bool enabled) = 0;
  virtual void Focus(std::string_view name) = 0;
  // The title bar's text, UTF-8.
  virtual void SetCaption(std::string_view utf8) = 0;

  // `handler` runs when the button, check box or radio button called `name` is pressed
  // (clicked, Space while it has the focus, Enter and Esc where the table makes it the
  // default or cancel button); it replaces the handler given before.
  virtual void OnClick(std::string_view name, std::function<void()> handler) = 0;
  // Closes the window with `result` (TModalResult::None is taken as Cancel): a modal run
  // of it returns that result.
  virtual void Close(TModalResult result) = 0;

 protected:
  ~TFormView() = default;
};
