/*
 * Runs the program's main window: a menu bar and tool bar whose items carry command ids, a
 * multi-line edit that collects info lines, and a status bar. TWin32MainWindow is the Win32 view
 * of TMainWindow, which it makes last in its constructor with itself as the view and its TInfoMemo
 * as the memo. Commands from the menu or tool bar go to TMainWindow::Execute with the window
 * disabled, a close goes through FormCloseQuery, and the end of the session stops the program at
 * once. Run shows the window and runs the thread's messages until a close is allowed; the
 * destructor then frees the window and what it used.
 */
#include "host/win32/Win32MainWindow.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/ErrorBox.h"
#include "host/MainWindow.h"
#include "host/MainWindowLayout.h"
#include "host/win32/Win32Font.h"
#include "host/win32/Win32HostDialogs.h"
#include "host/win32/Win32Pictures.h"
#include "host/win32/Win32Text.h"

namespace {

constexpr wchar_t kMainWindowClass[] = L"KorvelMainWindow";
constexpr int kMemoId = 1;
// A command's menu item and tool bar button carry this plus the command's number.
constexpr int kFirstCommandId = 1000;
// The form font of the system's windows, which the memo shows its lines in.
constexpr char kMemoFontFace[] = "MS Sans Serif";
constexpr int kMemoFontPixelHeight = 11;

// A command numbered 3 gets id 1003, and WM_COMMAND subtracts kFirstCommandId to get the 3 back.
int CommandId(TMainCommand command) { return kFirstCommandId + static_cast<int>(command); }

void RegisterMainWindowClass(WNDPROC procedure) {
  // The class is registered on the first call only, with that call's procedure; the static keeps
  // the outcome, so a failed registration throws on this and every later call.
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour index plus one stands for that colour's brush in a window class.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kMainWindowClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) throw std::runtime_error("the main window class cannot be registered");
}

// Because the view base is private, only this class can hand itself to TMainWindow as a
// TMainWindowView.
class TWin32MainWindow : private TMainWindowView {
 public:
  TWin32MainWindow(const TModeOperations& mode, std::function<void()> finish_stop);
  ~TWin32MainWindow();
  TWin32MainWindow(const TWin32MainWindow&) = delete;
  TWin32MainWindow& operator=(const TWin32MainWindow&) = delete;

  void Run();

 private:
  void Build(const TModeOperations& mode);
  void Release();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateMenus();
  void CreateToolBar();
  void CreateChildren();
  void LayOut(int width, int height);
  void CenterOnScreen();
  void RunModally(TMainCommand command);
  void StopForSessionEnd();

  void AppendInfoLine(const std::string& line) override;
  void SetTitle(const std::string& title) override;
  bool CheckAdminPassword() override;
  void ChangeAdminPassword() override;
  void ShowAboutBox(const std::string& title) override;
  void RequestClose() override;

  HWND window_ = nullptr;
  HWND tool_bar_ = nullptr;
  HWND memo_ = nullptr;
  HWND status_bar_ = nullptr;
  HFONT memo_font_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
  // Handed to TMainWindow by address; it is declared before main_window_, so it is destroyed after
  // it.
  TInfoMemo info_memo_;
  std::unique_ptr<TMainWindow> main_window_;
  std::function<void()> finish_stop_;
  // Set when a close is allowed or the session ends; it ends Run's message loop.
  bool closed_ = false;
  // Set by the session-end stop, which has already hidden the window and called FormDestroy, so
  // Run must not do either again.
  bool stopped_ = false;
};

TWin32MainWindow::TWin32MainWindow(const TModeOperations& mode, std::function<void()> finish_stop)
    : finish_stop_(std::move(finish_stop)) {
  // ICC_BAR_CLASSES makes the tool bar and status bar classes available before CreateChildren
  // makes them.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&controls);
  RegisterMainWindowClass(&TWin32MainWindow::WindowProc);
  const TMainWindowLayout& layout = kMainWindowLayout;
  // `this` travels as the creation parameter, which WindowProc stores on WM_NCCREATE.
  window_ = ::CreateWindowExW(0, kMainWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, layout.width, layout.height, nullptr,
                              nullptr, ::GetModuleHandleW(nullptr), this);
  if (!window_) throw std::runtime_error("the main window cannot be made");
  // A throwing constructor runs no destructor, so Release frees the window and whatever Build made
  // before the exception goes on.
  try {
    Build(mode);
  } catch (...) {
    Release();
    throw;
  }
}

void TWin32MainWindow::Build(const TModeOperations& mode) {
  big_icon_ = CreateWindowIcon(::GetSystemMetrics(SM_CXICON));
  small_icon_ = CreateWindowIcon(::GetSystemMetrics(SM_CXSMICON));
  ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
  ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
  CreateMenus();
  CreateChildren();
  RECT client;
  ::GetClientRect(window_, &client);
  // WM_SIZE sent during creation got only default handling, as main_window_ was still null, so the
  // children are laid out once here.
  LayOut(client.right, client.bottom);

  TMainWindowView& view = *this;
  // Made last, so HandleMessage runs only once the children exist; FormCreate then sees a complete
  // view.
  main_window_ = std::make_unique<TMainWindow>(mode, view, &info_memo_);
  main_window_->FormCreate();
}

TWin32MainWindow::~TWin32MainWindow() { Release(); }

void TWin32MainWindow::Release() {
  // The behaviour goes first; with main_window_ null, messages sent while the window is destroyed
  // get only default handling.
  main_window_.reset();
  ::DestroyWindow(window_);  // and with it the menu bar
  // The image list, font and icons are freed only after the windows that use them are gone.
  if (images_) ::ImageList_Destroy(images_);
  if (memo_font_) ::DeleteObject(memo_font_);
  if (big_icon_) ::DestroyIcon(big_icon_);
  if (small_icon_) ::DestroyIcon(small_icon_);
}

void TWin32MainWindow::CreateMenus() {
  HMENU bar = ::CreateMenu();
  for (const TMainMenuLayout& layout : kMainWindowLayout.menus) {
    HMENU menu = ::CreatePopupMenu();
    for (TMainCommand item : layout.items) {
      // Separators carry id 0 and so never reach WM_COMMAND as a command.
      if (item == TMainCommand::Separator)
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      else
        ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(CommandId(item)),
                      WideText(MainAction(item)->caption).c_str());
    }
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                  WideText(layout.caption).c_str());
  }
  ::SetMenu(window_, bar);
}

void TWin32MainWindow::CreateToolBar() {
  // CCS_NORESIZE and CCS_NOPARENTALIGN keep the tool bar where LayOut puts it instead of letting
  // it size and place itself.
  tool_bar_ = ::CreateWindowExW(
      0, TOOLBARCLASSNAMEW, nullptr,
      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, 0,
      kMainWindowLayout.width, kMainWindowLayout.tool_bar_height, window_, nullptr,
      ::GetModuleHandleW(nullptr), nullptr);
  if (!tool_bar_) throw std::runtime_error("the tool bar cannot be made");
  ::SendMessageW(tool_bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Each action's image_index indexes this list; the window owns it and Release destroys it.
  images_ = CreateActionImages();
  ::SendMessageW(tool_bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  std::vector<TBBUTTON> buttons;
  for (TMainCommand item : kMainWindowLayout.tool_bar) {
    TBBUTTON button{};
    if (item == TMainCommand::Separator) {
      button.fsStyle = BTNS_SEP;
    } else {
      button.iBitmap = MainAction(item)->image_index;
      button.idCommand = CommandId(item);
      button.fsState = TBSTATE_ENABLED;
      button.fsStyle = BTNS_BUTTON;
    }
    buttons.push_back(button);
  }
  ::SendMessageW(tool_bar_, TB_ADDBUTTONSW, buttons.size(),
                 reinterpret_cast<LPARAM>(buttons.data()));
}

void TWin32MainWindow::CreateChildren() {
  CreateToolBar();
  // Made at zero size; LayOut gives it its place.
  memo_ = ::CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", L"",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0, 0,
      0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMemoId)),
      ::GetModuleHandleW(nullptr), nullptr);
  status_bar_ =
      ::CreateWindowExW(0, STATUSCLASSNAMEW, nullptr,
                        WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN,
                        0, 0, 0, 0, window_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!memo_ || !status_bar_) throw std::runtime_error("the main window's parts cannot be made");
  // The window owns the font and deletes it in Release, after the memo is gone.
  memo_font_ = CreateFormFont(kMemoFontFace, kMemoFontPixelHeight);
  ::SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(memo_font_), FALSE);
  // The memo's lines may run past the 32 KB an edit control takes by default.
  ::SendMessageW(memo_, EM_SETLIMITTEXT, 0, 0);
}

// The tool bar across the top and the status bar across the bottom at their layout
// heights; the memo fills what lies between.
void TWin32MainWindow::LayOut(int width, int height) {
  // With a 400 by 300 client and bar heights of 28 and 20, the memo sits at y 28 and is 252 high;
  // the max keeps its height at 0 when the client is shorter than both bars.
  const int top = kMainWindowLayout.tool_bar_height;
  const int bottom = kMainWindowLayout.status_bar_height;
  ::MoveWindow(tool_bar_, 0, 0, width, top, TRUE);
  ::MoveWindow(status_bar_, 0, height - bottom, width, bottom, TRUE);
  ::MoveWindow(memo_, 0, top, width, std::max(0, height - top - bottom), TRUE);
}

void TWin32MainWindow::CenterOnScreen() {
  RECT frame;
  ::GetWindowRect(window_, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  ::SetWindowPos(window_, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32MainWindow::Run() {
  CenterOnScreen();
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  ::SetFocus(memo_);
  MSG message;
  while (!closed_) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 on error; either ends the loop.
    if (got <= 0) {
      // WM_QUIT is posted again with its exit code so an outer loop also sees it.
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (stopped_) return;
  ::ShowWindow(window_, SW_HIDE);
  main_window_->FormDestroy();
}

// The session's end is no operator's closing: it asks no password, as a prompt could not
// stop a shut-down and would only hold it up. The program stops as Exit stops it, all of
// it before the system may end the process.
void TWin32MainWindow::StopForSessionEnd() {
  if (stopped_) return;
  // closed_ is set too, so Run's loop ends if it is still running.
  stopped_ = closed_ = true;
  ::ShowWindow(window_, SW_HIDE);
  main_window_->FormDestroy();
  // finish_stop_ may be empty.
  if (finish_stop_) finish_stop_();
}

// A command's dialogs are modal over the program, as the main window itself is: the window
// takes no second command, nor a close, until the command has returned; then it is active
// again.
void TWin32MainWindow::RunModally(TMainCommand command) {
  ::EnableWindow(window_, FALSE);
  // Guarded makes a callable from the lambda, and the trailing parentheses call it at once.
  Guarded([this, command] { main_window_->Execute(command); })();
  ::EnableWindow(window_, TRUE);
  ::SetForegroundWindow(window_);
}

LRESULT CALLBACK TWin32MainWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  // Until WM_NCCREATE stores the pointer, the user data is 0 and messages get default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TWin32MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Before Build makes main_window_, and after Release resets it, every message gets default
  // handling, so HandleMessage can count on the children and the behaviour.
  if (!self || !self->main_window_) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->HandleMessage(message, wparam, lparam);
}

LRESULT TWin32MainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      LayOut(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_SETFOCUS:
      ::SetFocus(memo_);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // From the menu (no control) or a tool bar button; the memo's notices are not commands.
      if (id > kFirstCommandId && id <= CommandId(TMainCommand::Test) &&
          (lparam == 0 || reinterpret_cast<HWND>(lparam) == tool_bar_)) {
        // A tool bar button with id 1003 runs command 3.
        RunModally(static_cast<TMainCommand>(id - kFirstCommandId));
        return 0;
      }
      break;
    }
    case WM_QUERYENDSESSION:
      // The window never holds up the end of a session.
      return TRUE;
    case WM_ENDSESSION:
      // A false wparam means the session goes on, so nothing stops.
      if (wparam) StopForSessionEnd();
      return 0;
    case WM_CLOSE: {
      bool may_close = false;
      // The window is never destroyed here: an allowed close only ends Run's loop, and the window
      // lives until the destructor.
      Guarded([&] { may_close = main_window_->FormCloseQuery(); })();
      if (may_close) closed_ = true;
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

void TWin32MainWindow::AppendInfoLine(const std::string& line) {
  // The line break goes in only when the memo has text, so "a" plus the line "b" gives "a\r\nb"
  // with no leading blank line.
  const std::wstring text = (::GetWindowTextLengthW(memo_) > 0 ? L"\r\n" : L"") + WideText(line);
  // The caret goes to the end so that EM_REPLACESEL appends the text, with no undo kept.
  const int end = ::GetWindowTextLengthW(memo_);
  ::SendMessageW(memo_, EM_SETSEL, end, end);
  ::SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TWin32MainWindow::SetTitle(const std::string& title) {
  ::SetWindowTextW(window_, WideText(title).c_str());
}

// The password dialogs are owned by the main window, so they are modal over it.
bool TWin32MainWindow::CheckAdminPassword() { return Win32CheckAdminPassword(window_); }

void TWin32MainWindow::ChangeAdminPassword() { Win32ChangeAdminPassword(window_); }

// The about box gets no owner.
void TWin32MainWindow::ShowAboutBox(const std::string& title) { Win32ShowAboutBox(title); }

// The request is sent, not posted, through the same WM_CLOSE path, so FormCloseQuery decides here
// too.
void TWin32MainWindow::RequestClose() { ::SendMessageW(window_, WM_CLOSE, 0, 0); }

}  // namespace

void RunWin32MainWindow(const TModeOperations& mode, const std::function<void()>& finish_stop) {
  TWin32MainWindow window(mode, finish_stop);
  // Run returns once a close is allowed or the session has ended; the window is then freed as it
  // goes out of scope.
  window.Run();
}
