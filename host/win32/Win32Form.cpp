/*
 * Makes a top-level Win32 window of its own class from a layout table and places one child control
 * in it for each table row. The controls are kept by name in controls_ and by identifier in
 * names_by_id_. ShowModal runs its own message loop through IsDialogMessageW, so Tab, Enter and
 * Esc act as in a dialog, until Close sets result_. Clicks reach HandleMessage as WM_COMMAND,
 * which finds the control by its identifier and runs its on_click handler. The form owns the
 * window, its font and each bitmap given to SetPicture, and frees them when it is destroyed.
 */
#include "host/win32/Win32Form.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "host/win32/Win32Font.h"
#include "host/win32/Win32MaskedEdit.h"
#include "host/win32/Win32Text.h"

using korvel::ControlKind;
using korvel::ControlLayout;
using korvel::FormLayout;

namespace {

constexpr wchar_t kFormClass[] = L"KorvelForm";
// Control identifiers start above IDOK and IDCANCEL, which the dialog manager sends for
// Enter and Esc when no control is the default or cancel button.
constexpr int kFirstControlId = 100;
// The drop-down list of a combo box: its window is this much taller than its edit field.
constexpr int kDropDownHeight = 160;
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

bool IsButtonKind(ControlKind kind) { return kind == ControlKind::Button; }

bool IsMemo(ControlKind kind) { return kind == ControlKind::Memo; }

// Line breaks as the multi-line edit keeps them ("\r\n") and as the program keeps them.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring result;
  for (wchar_t c : text) {
    // A '\n' gains a '\r' only when it does not already follow one: "a\nb" becomes "a\r\nb", and
    // "a\r\nb" stays as it is.
    if (c == L'\n' && (result.empty() || result.back() != L'\r')) result += L'\r';
    result += c;
  }
  return result;
}

std::wstring WithoutCr(std::wstring text) {
  // Reading a memo back drops every '\r', which undoes WithCrLf.
  std::erase(text, L'\r');
  return text;
}

struct TControlClass {
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};

// Maps a control kind to its system window class and styles; only the table's default button gets
// BS_DEFPUSHBUTTON. A kind that the switch does not list throws.
TControlClass ClassOf(const ControlLayout& control, bool is_default) {
  switch (control.kind) {
    case ControlKind::Label:
      return {L"STATIC", SS_LEFT, 0};
    case ControlKind::Image:
      return {L"STATIC", SS_BITMAP, 0};
    case ControlKind::Edit:
    case ControlKind::MaskEdit:
      return {L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::PasswordEdit:
      return {L"EDIT", ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE};
    case ControlKind::Memo:
      return {L"EDIT",
              ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                  (control.vertical_scroll_bar ? WS_VSCROLL : 0u),
              WS_EX_CLIENTEDGE};
    case ControlKind::Button:
      return {L"BUTTON", static_cast<DWORD>(is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0};
    case ControlKind::CheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX, 0};
    case ControlKind::RadioButton:
      return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case ControlKind::GroupBox:
      return {L"BUTTON", BS_GROUPBOX, 0};
    case ControlKind::ComboBox:
      return {L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0};
    case ControlKind::DropDownList:
      return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0};
  }
  throw std::logic_error("control " + std::string(control.name) + " has an unknown kind");
}

// Where `control` sits in the window's client area: a group box's children are placed in
// the group box, which may itself sit in another.
POINT ClientOrigin(const FormLayout& layout, const ControlLayout& control, int depth = 0) {
  // A control at (8, 20) in a group box at (10, 10) of the client area sits at (18, 30). The
  // recursion adds the origin of every group box up the chain.
  POINT origin{control.left, control.top};
  if (control.parent.empty()) return origin;
  const auto parent =
      std::find_if(layout.controls.begin(), layout.controls.end(),
                   [&](const ControlLayout& c) { return c.name == control.parent; });
  // The depth bound ends a chain of parents that loops back on itself with this exception, once it
  // has taken more steps than there are controls, instead of recursing without end.
  if (parent == layout.controls.end() || parent->kind != ControlKind::GroupBox ||
      depth > static_cast<int>(layout.controls.size()))
    throw std::logic_error("control " + std::string(control.name) + " names a missing group box " +
                           std::string(control.parent));
  const POINT outer = ClientOrigin(layout, *parent, depth + 1);
  return {outer.x + origin.x, outer.y + origin.y};
}

SIZE CaptionSize(HFONT font, const std::wstring& caption) {
  SIZE size{0, 0};
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, font);
  ::GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &size);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  return size;
}

// The order the controls are made in, which is their z-order and so the Tab order: the Tab
// stops by their place in the order (ties in table order), then the other controls, group
// boxes last so that they lie beneath what they hold.
std::vector<const ControlLayout*> CreationOrder(const FormLayout& layout) {
  // For example, rows with tab orders 2, -1 (a label), 0 and -1 (a group box) are made in the
  // order tab 0, tab 2, label, group box.
  std::vector<const ControlLayout*> order;
  for (const ControlLayout& control : layout.controls) order.push_back(&control);
  auto rank = [](const ControlLayout* c) {
    if (c->tab_order >= 0) return 0;
    return c->kind == ControlKind::GroupBox ? 2 : 1;
  };
  std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    // Within rank 0 the lower tab_order comes first; rows in other ranks compare equal, so
    // stable_sort keeps their table order.
    return rank(a) == 0 && a->tab_order < b->tab_order;
  });
  return order;
}

void RegisterFormClass(WNDPROC procedure) {
  // The class is registered once per process, with the procedure of the first call. A failure is
  // remembered, so every later call throws too.
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kFormClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) throw std::runtime_error("the form window class cannot be registered");
}

}  // namespace

TWin32Form::TWin32Form(const FormLayout& layout, HWND owner) : owner_(owner) {
  RegisterFormClass(&TWin32Form::WindowProc);
  // AdjustWindowRectEx turns the table's client size into the outer size that the frame and
  // caption need.
  RECT frame{0, 0, layout.client_width, layout.client_height};
  ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  window_ = ::CreateWindowExW(kFormExStyle, kFormClass, WideText(layout.caption).c_str(),
                              kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                              frame.bottom - frame.top, owner, nullptr, ::GetModuleHandleW(nullptr),
                              this);
  if (!window_)
    throw std::runtime_error("the window " + std::string(layout.name) + " cannot be made");
  font_ = CreateFormFont(layout.font_name, layout.font_pixel_height);
  ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // A constructor that throws runs no destructor, so the window and font made so far are freed
  // here before the exception goes on.
  try {
    BuildControls(layout);
  } catch (...) {
    ::DestroyWindow(window_);
    ::DeleteObject(font_);
    throw;
  }
}

TWin32Form::~TWin32Form() {
  ::DestroyWindow(window_);
  ::DeleteObject(font_);
  for (HBITMAP picture : pictures_) ::DeleteObject(picture);
}

void TWin32Form::BuildControls(const FormLayout& layout) {
  // Duplicate names are refused before any control is made, so each name maps to exactly one
  // control.
  for (const ControlLayout& control : layout.controls)
    if (std::count_if(layout.controls.begin(), layout.controls.end(),
                      [&](const ControlLayout& c) { return c.name == control.name; }) > 1)
      throw std::logic_error("two controls are called " + std::string(control.name));

  for (const ControlLayout* control : CreationOrder(layout)) {
    // The identifier comes from the row's place in the table, not from the creation order: the
    // third row gets 102 wherever it falls in the creation order.
    const int id = kFirstControlId + static_cast<int>(control - layout.controls.data());
    const bool is_default = control->name == layout.default_button;
    const TControlClass kind = ClassOf(*control, is_default);
    const POINT origin = ClientOrigin(layout, *control);
    std::wstring caption = WideText(control->caption);
    const bool is_combo =
        control->kind == ControlKind::ComboBox || control->kind == ControlKind::DropDownList;
    if (IsMemo(control->kind)) caption = WithCrLf(caption);
    SIZE size{control->width, control->height};
    const bool sized_to_text = size.cx == 0 && size.cy == 0 && control->kind == ControlKind::Label;
    // A label with no size in the table is made exactly as large as its caption in the form's
    // font.
    if (sized_to_text) size = CaptionSize(font_, caption);
    DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
    if (control->tab_order >= 0) style |= WS_TABSTOP;
    if (!control->enabled) style |= WS_DISABLED;
    // A combo box is made with no text, because its caption lists its items. Its window is
    // kDropDownHeight taller, to leave room for the list.
    HWND child = ::CreateWindowExW(
        kind.ex_style, kind.window_class, is_combo ? L"" : caption.c_str(), style, origin.x,
        origin.y, size.cx, size.cy + (is_combo ? kDropDownHeight : 0), window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!child)
      throw std::runtime_error("the control " + std::string(control->name) + " cannot be made");
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control->kind == ControlKind::MaskEdit && !control->mask.empty())
      AttachEditMask(child, control->mask);
    if (control->kind == ControlKind::PasswordEdit)
      ::SendMessageW(child, EM_SETPASSWORDCHAR, L'*', 0);
    if (is_combo) {
      size_t start = 0;
      // The caption holds one item per line: "North\nSouth" adds "North" and "South", and the
      // first item is selected.
      while (!caption.empty() && start <= caption.size()) {
        const size_t end = std::min(caption.find(L'\n', start), caption.size());
        ::SendMessageW(child, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(caption.substr(start, end - start).c_str()));
        start = end + 1;
      }
      if (!caption.empty()) ::SendMessageW(child, CB_SETCURSEL, 0, 0);
      // The table's height is the edit field's; the frame adds 6 pixels around the item.
      if (size.cy > 6)
        ::SendMessageW(child, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), size.cy - 6);
    }
    controls_.emplace(std::string(control->name),
                      TControl{child, control->kind, sized_to_text, nullptr});
    names_by_id_.emplace(id, std::string(control->name));
  }

  auto button_id = [&](std::string_view name) {
    if (name.empty()) return 0;
    // A name that is not a Button row throws, and a name that is not in the table throws from
    // Find; an empty name gives 0, meaning there is no such button.
    if (!IsButtonKind(Find(name).kind))
      throw std::logic_error("control " + std::string(name) + " is not a button");
    return ::GetDlgCtrlID(Find(name).window);
  };
  default_id_ = button_id(layout.default_button);
  cancel_id_ = button_id(layout.cancel_button);
}

std::string TWin32Form::FontFace() const { return FontFaceName(font_); }

TWin32Form::TControl& TWin32Form::Find(std::string_view name) {
  const auto found = controls_.find(name);
  if (found == controls_.end()) throw std::logic_error("no control is called " + std::string(name));
  return found->second;
}

const TWin32Form::TControl& TWin32Form::Find(std::string_view name) const {
  return const_cast<TWin32Form*>(this)->Find(name);
}

HWND TWin32Form::Control(std::string_view name) const { return Find(name).window; }

std::string TWin32Form::Text(std::string_view name) const {
  const TControl& control = Find(name);
  // The length plus one leaves room for the terminating null; the text is then cut to the count
  // actually copied.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control.window)) + 1, L'\0');
  text.resize(static_cast<size_t>(
      ::GetWindowTextW(control.window, text.data(), static_cast<int>(text.size()))));
  return Utf8Text(IsMemo(control.kind) ? WithoutCr(text) : text);
}

void TWin32Form::SetText(std::string_view name, std::string_view utf8) {
  const TControl& control = Find(name);
  std::wstring text = WideText(utf8);
  if (IsMemo(control.kind)) text = WithCrLf(text);
  ::SetWindowTextW(control.window, text.c_str());
  // A label sized to its text is resized to fit the new text; its position and z-order stay as
  // they were.
  if (control.sized_to_text) {
    const SIZE size = CaptionSize(font_, text);
    ::SetWindowPos(control.window, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TWin32Form::SetCaption(std::string_view utf8) {
  ::SetWindowTextW(window_, WideText(utf8).c_str());
}

void TWin32Form::SetPicture(std::string_view name, HBITMAP picture) {
  const TControl& control = Find(name);
  if (control.kind != ControlKind::Image)
    throw std::logic_error("control " + std::string(name) + " shows no picture");
  // A null bitmap leaves the control as it is. Any other bitmap is owned by the form from here on
  // and is deleted with it, even after a later one replaces it.
  if (!picture) return;
  pictures_.push_back(picture);
  // A bitmap static sizes itself to the bitmap it is given.
  ::SendMessageW(control.window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

bool TWin32Form::Checked(std::string_view name) const {
  // Only BST_CHECKED counts, so an indeterminate state reads as false.
  return ::SendMessageW(Find(name).window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TWin32Form::SetChecked(std::string_view name, bool checked) {
  ::SendMessageW(Find(name).window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TWin32Form::SelectItem(std::string_view name, int index) {
  const TControl& control = Find(name);
  if (control.kind != ControlKind::ComboBox && control.kind != ControlKind::DropDownList)
    throw std::logic_error("control " + std::string(name) + " has no items");
  ::SendMessageW(control.window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TWin32Form::SetEnabled(std::string_view name, bool enabled) {
  ::EnableWindow(Find(name).window, enabled);
}

void TWin32Form::Focus(std::string_view name) { ::SetFocus(Find(name).window); }

void TWin32Form::OnClick(std::string_view name, std::function<void()> handler) {
  TControl& control = Find(name);
  if (!IsButtonKind(control.kind) && control.kind != ControlKind::CheckBox &&
      control.kind != ControlKind::RadioButton)
    throw std::logic_error("control " + std::string(name) + " cannot be clicked");
  // A later call replaces the handler; an empty handler makes clicks do nothing, because Press
  // checks it.
  control.on_click = std::move(handler);
}

// While the query returns false, WM_CLOSE leaves the form open.
void TWin32Form::OnCloseQuery(std::function<bool()> query) { close_query_ = std::move(query); }

void TWin32Form::Close(TModalResult result) {
  // ShowModal's loop uses None to mean it is still running, so a Close with None ends the form as
  // Cancel.
  result_ = result == TModalResult::None ? TModalResult::Cancel : result;
}

TModalResult TWin32Form::ShowModal() {
  if (running_) throw std::logic_error("the form is shown modally already");
  running_ = true;
  // Cleared so that a Close made while the form was hidden does not end this showing at once.
  result_ = TModalResult::None;

  RECT frame, area;
  ::GetWindowRect(window_, &frame);
  if (owner_ && ::IsWindowVisible(owner_))
    ::GetWindowRect(owner_, &area);
  else
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // The form is centred on its owner when the owner is visible, else on the work area: a form 400
  // pixels wide over an area from 0 to 1920 gets a left edge of 760.
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  ::SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The owner is disabled only if it was enabled, and only then enabled again, so an owner that an
  // outer modal form disabled stays disabled when this one ends.
  const bool disable_owner = owner_ && ::IsWindowEnabled(owner_);
  if (disable_owner) ::EnableWindow(owner_, FALSE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  // Focus goes to the first Tab stop in the z-order, which CreationOrder made the one with the
  // lowest tab_order.
  if (HWND first = ::GetNextDlgTabItem(window_, nullptr, FALSE)) ::SetFocus(first);

  MSG message;
  // Close, called from a handler during dispatch, sets result_, and the loop ends before the next
  // message is read.
  while (result_ == TModalResult::None) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessageW took WM_QUIT off the queue, and posting it again lets the outer message loop
      // end too. A result of -1 is an error; both cases end the form as Cancel.
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      result_ = TModalResult::Cancel;
      break;
    }
    if (!::IsDialogMessageW(window_, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  // The owner is enabled before the form hides, so Windows gives it the activation back.
  if (disable_owner) ::EnableWindow(owner_, TRUE);
  ::ShowWindow(window_, SW_HIDE);
  running_ = false;
  return result_;
}

void TWin32Form::Press(int id) {
  const auto name = names_by_id_.find(id);
  if (name == names_by_id_.end()) return;
  const TControl& control = Find(name->second);
  // Clicks on a disabled control, or on one without a handler, are dropped.
  if (!::IsWindowEnabled(control.window) || !control.on_click) return;
  // A copy runs, so the handler may replace its own control's handler while it is running.
  const std::function<void()> handler = control.on_click;
  handler();
}

LRESULT CALLBACK TWin32Form::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // WM_NCCREATE carries the this pointer given to CreateWindowExW; storing it lets later
    // messages find the form.
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TWin32Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages before WM_NCCREATE, and those sent before CreateWindowExW has returned window_, go to
  // the default procedure.
  if (!form || !form->window_) return ::DefWindowProcW(window, message, wparam, lparam);
  return form->HandleMessage(message, wparam, lparam);
}

LRESULT TWin32Form::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case DM_GETDEFID:
      // Enter: the dialog manager presses the default button, or sends IDOK without one.
      return default_id_ ? MAKELRESULT(default_id_, DC_HASDEFID) : 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // IDCANCEL with no control window is what the dialog manager sends for Esc. An IDOK from
      // Enter without a default button matches neither branch and is dropped.
      if (id == IDCANCEL && lparam == 0) {
        if (cancel_id_) Press(cancel_id_);  // Esc
      } else if (lparam != 0 && HIWORD(wparam) == BN_CLICKED) {
        Press(id);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back with the activation.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        // The focused child is remembered when the form loses the activation.
        if (focus && ::IsChild(window_, focus)) focused_ = focus;
      } else if (focused_ && ::IsWindow(focused_)) {
        ::SetFocus(focused_);
        // Returning 0 keeps DefWindowProcW from moving the focus to the form itself.
        return 0;
      }
      break;
    case WM_CLOSE:
      if (!close_query_ || close_query_()) Close(TModalResult::Cancel);
      // Returning 0 keeps DefWindowProcW from destroying the window; the form is only hidden when
      // ShowModal ends.
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}
