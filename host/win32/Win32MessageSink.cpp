/*
 * Sends ShowMessageBox to Win32 message boxes. The constructor installs a sink that shows a box
 * directly when it is raised on the thread that made the sink. From any other thread, the sink
 * queues the message in the shared TPostedMessageBoxes and posts kShowPosted to a message-only
 * mailbox window. Whatever message loop the window thread is running then dispatches that message
 * to MailboxProc, which asks the queue to show its boxes. The destructor restores the previous
 * sink before it destroys the mailbox.
 */
#include "host/win32/Win32MessageSink.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

#include "host/win32/Win32Text.h"

namespace {

constexpr wchar_t kMailboxClass[] = L"KorvelMessageMailbox";
constexpr UINT kShowPosted = WM_APP + 1;

// A message-only window on the window thread: other threads wake it when they have posted
// a box, and any message loop of that thread (a modal form's or box's too) shows them.
LRESULT CALLBACK MailboxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE carries CreateWindowExW's last argument, the queue, and stores it where
  // kShowPosted looks. Messages that come before it find a null pointer, hence the check below.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (message == kShowPosted) {
    auto* boxes =
        reinterpret_cast<TPostedMessageBoxes*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (boxes != nullptr) boxes->ShowPosted();
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeMailbox(TPostedMessageBoxes* boxes) {
  // The static local registers the class on the first call only; if registration fails, it stays
  // failed for every later sink.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = MailboxProc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = kMailboxClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) return nullptr;
  return ::CreateWindowExW(0, kMailboxClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           ::GetModuleHandleW(nullptr), boxes);
}

}  // namespace

void ShowWin32MessageBox(const TMessage& message) {
  // MB_TASKMODAL disables the thread's top-level windows even when GetActiveWindow gives no owner.
  UINT style = MB_OK | MB_TASKMODAL;
  if (message.icon == TMessageIcon::Error) style |= MB_ICONERROR;
  if (message.icon == TMessageIcon::Information) style |= MB_ICONINFORMATION;
  ::MessageBoxW(::GetActiveWindow(), WideText(message.text).c_str(),
                WideText(message.caption).c_str(), style);
}

TWin32MessageSink::TWin32MessageSink()
    : posted_(std::make_shared<TPostedMessageBoxes>(ShowWin32MessageBox)) {
  const DWORD window_thread = ::GetCurrentThreadId();
  mailbox_ = MakeMailbox(posted_.get());
  if (!mailbox_) throw std::runtime_error("the message box mailbox cannot be made");
  previous_ = SetMessageSink(
      [window_thread, mailbox = mailbox_, posted = posted_](const TMessage& message) {
        if (::GetCurrentThreadId() == window_thread) {
          ShowWin32MessageBox(message);
          return;
        }
        posted->Post(message);
        ::PostMessageW(mailbox, kShowPosted, 0, 0);
      });
}

TWin32MessageSink::~TWin32MessageSink() {
  SetMessageSink(std::move(previous_));
  ::DestroyWindow(mailbox_);
}
