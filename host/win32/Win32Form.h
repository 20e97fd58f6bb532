// A Win32 window built from its layout table (common/FormLayout.h): one child control per
// row, named after it, at the table's place and size (children of a group box are placed
// inside it), with the table's caption, client size and font. Tab visits the controls in
// the table's Tab order (the children's z-order is that order). Enter presses the table's
// default button and Esc its cancel button; where the table names none, the key presses
// nothing. A masked edit keeps to its table's mask (host/win32/Win32MaskedEdit.h). The
// close box closes the window with TModalResult::Cancel unless a close query says no. The
// form is the Win32 side of TFormView (common/FormView.h), which the dialogs' wiring uses.
//
// Window thread only: the thread that made the form runs its messages. Pictures
// (SetPicture) and the controls' behaviour are the caller's to add after the build.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/FormLayout.h"
#include "common/FormView.h"

class TWin32Form : public TFormView {
 public:
  // Makes the window, hidden, owned by `owner` (null: a window of its own). Throws
  // std::logic_error for a table that names a missing group box, a default or cancel
  // button that is no button, or two controls of one name; std::runtime_error when
  // Windows refuses to make a window.
  explicit TWin32Form(const korvel::FormLayout& layout, HWND owner = nullptr);
  ~TWin32Form();
  TWin32Form(const TWin32Form&) = delete;
  TWin32Form& operator=(const TWin32Form&) = delete;

  HWND Handle() const { return window_; }
  void SetCaption(std::string_view utf8) override;
  // The face the form's font ended up with (the table's or its fallback), UTF-8.
  std::string FontFace() const;

  // The control called `name`. Throws std::logic_error when there is none, so a table and
  // its view cannot drift apart unnoticed.
  HWND Control(std::string_view name) const;
  // UTF-8; a combo box's edit or selection; a masked edit's text as shown, separators and
  // blanks included.
  std::string Text(std::string_view name) const override;
  // A label the table sizes to its caption (width and height 0) takes the new text's size;
  // a masked edit shows the text through its mask (host/win32/Win32MaskedEdit.h).
  void SetText(std::string_view name, std::string_view utf8) override;
  // Shows `picture` in the image control called `name`, which takes the picture's size.
  // The form owns the picture from then on and deletes it after its window. Throws
  // std::logic_error when the control is no image.
  void SetPicture(std::string_view name, HBITMAP picture);
  bool Checked(std::string_view name) const override;
  void SetChecked(std::string_view name, bool checked) override;
  // Throws std::logic_error when the control is no combo box.
  void SelectItem(std::string_view name, int index) override;
  void SetEnabled(std::string_view name, bool enabled) override;
  void Focus(std::string_view name) override;

  // `handler` runs when the button called `name` is pressed: clicked, Space while it has
  // the focus, or Enter and Esc where the table makes it the default or cancel button.
  void OnClick(std::string_view name, std::function<void()> handler) override;
  // Asked when the operator closes the window with the close box, Alt+F4 or the system
  // menu; false keeps the window open.
  void OnCloseQuery(std::function<bool()> query);

  // Shows the window centred on its owner (on the screen without one), disables the owner
  // and runs the thread's messages until Close; then hides the window, enables the owner
  // and returns the result Close was given. A WM_QUIT met meanwhile ends the loop with
  // TModalResult::Cancel and is posted again for the outer loop.
  TModalResult ShowModal();
  // Ends ShowModal with `result` (TModalResult::None is taken as Cancel).
  void Close(TModalResult result) override;

 private:
  struct TControl {
    HWND window;
    korvel::ControlKind kind;
    bool sized_to_text;
    std::function<void()> on_click;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void BuildControls(const korvel::FormLayout& layout);
  void Press(int id);
  TControl& Find(std::string_view name);
  const TControl& Find(std::string_view name) const;

  HWND window_ = nullptr;
  HWND owner_;
  HFONT font_ = nullptr;
  std::vector<HBITMAP> pictures_;
  HWND focused_ = nullptr;  // the control that had the focus when the form was deactivated
  std::map<std::string, TControl, std::less<>> controls_;
  std::map<int, std::string> names_by_id_;
  int default_id_ = 0;
  int cancel_id_ = 0;
  std::function<bool()> close_query_;
  TModalResult result_ = TModalResult::None;
  bool running_ = false;
};
