#include "host/win32/Win32MessageSink.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

#include "host/win32/Win32Text.h"

namespace {

constexpr wchar_t kMailboxClass[] = L"KorvelMessageMailbox";
constexpr UINT kShowMessage = WM_APP + 1;  // lparam: a TMessage* the mailbox takes over

// A message-only window on the window thread: other threads post their messages to it,
// and any message loop of that thread (a modal form's too) shows them.
LRESULT CALLBACK MailboxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kShowMessage) {
    const std::unique_ptr<TMessage> shown(reinterpret_cast<TMessage*>(lparam));
    ShowWin32MessageBox(*shown);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeMailbox() {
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
                           ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

void ShowWin32MessageBox(const TMessage& message) {
  UINT style = MB_OK | MB_TASKMODAL;
  if (message.icon == TMessageIcon::Error) style |= MB_ICONERROR;
  if (message.icon == TMessageIcon::Information) style |= MB_ICONINFORMATION;
  ::MessageBoxW(::GetActiveWindow(), WideText(message.text).c_str(),
                WideText(message.caption).c_str(), style);
}

TWin32MessageSink::TWin32MessageSink() {
  const DWORD window_thread = ::GetCurrentThreadId();
  mailbox_ = MakeMailbox();
  if (!mailbox_) throw std::runtime_error("the message box mailbox cannot be made");
  previous_ = SetMessageSink([window_thread, mailbox = mailbox_](const TMessage& message) {
    if (::GetCurrentThreadId() == window_thread) {
      ShowWin32MessageBox(message);
      return;
    }
    auto posted = std::make_unique<TMessage>(message);
    if (::PostMessageW(mailbox, kShowMessage, 0, reinterpret_cast<LPARAM>(posted.get())))
      posted.release();
  });
}

TWin32MessageSink::~TWin32MessageSink() {
  SetMessageSink(std::move(previous_));
  ::DestroyWindow(mailbox_);
}
