#include "platform/StopRequests.h"

#include <windows.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/win32/ServiceStop.h"

namespace korvel::platform {
namespace {

// How long a console close, log-off or shut-down waits for the program to finish its
// stop; Windows ends the process after about five seconds anyway.
constexpr DWORD kFinishWaitMs = 4500;

// The instance's events, for the handler, which Windows calls on a thread of its own.
std::atomic<HANDLE> stop_event{nullptr};
std::atomic<HANDLE> finished_event{nullptr};

// A service outlives the sessions: a log-off is no stop request of its.
std::atomic<bool> is_service{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const HANDLE stop = stop_event.load();
  if (stop == nullptr) return FALSE;
  if (event == CTRL_LOGOFF_EVENT && is_service) return TRUE;
  ::SetEvent(stop);
  // Returning from these ends the process at once: wait until the program has stopped.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    ::WaitForSingleObject(finished_event.load(), kFinishWaitMs);
  return TRUE;
}

HANDLE ManualEvent() {
  const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr)
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "CreateEvent");
  return event;
}

}  // namespace

void win32::MarkAsService() { is_service = true; }

void win32::RequestServiceStop() {
  if (const HANDLE stop = stop_event.load()) ::SetEvent(stop);
}

// `stop` is set by a stop request, `end` by the destructor, `finished` once the instance
// is gone, for a console close waiting on it.
struct StopRequests::Watch {
  HANDLE stop = nullptr;
  HANDLE end = nullptr;
  HANDLE finished = nullptr;
  std::function<void()> on_stop;
  bool stop_told = false;  // watcher thread only
  std::thread watcher;

  void TellStop() {
    if (!std::exchange(stop_told, true)) on_stop();
  }
};

namespace {

constexpr wchar_t kSessionWindowClass[] = L"KorvelSessionEnd";

// A program that loads user32, as this one does for its windows, gets no console event
// for a log-off or a shut-down: Windows asks its top-level windows instead. A hidden one
// of the watcher's own answers for a program without a window of its own. The session
// may end as soon as WM_ENDSESSION has been handled, so the handler waits, as a console
// handler does, until the program has stopped.
LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* watch = reinterpret_cast<StopRequests::Watch*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (watch != nullptr && message == WM_QUERYENDSESSION) return TRUE;
  if (watch != nullptr && message == WM_ENDSESSION) {
    const bool log_off_only = (lparam & ENDSESSION_LOGOFF) != 0 && is_service;
    if (wparam && !log_off_only) {
      watch->TellStop();
      ::WaitForSingleObject(watch->end, kFinishWaitMs);
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// The hidden window, or none where the process has no desktop to make one on (a service
// without one, Wine without a display driver): console events then stay the only stop
// requests.
HWND MakeSessionWindow(StopRequests::Watch* watch) {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = SessionWindowProc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = kSessionWindowClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) return nullptr;
  return ::CreateWindowExW(0, kSessionWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           ::GetModuleHandleW(nullptr), watch);
}

// The watcher thread: tells the first stop request, console or session, and serves the
// hidden window's messages until the destructor ends it.
void WatchRequests(StopRequests::Watch* watch) {
  const HWND window = MakeSessionWindow(watch);
  bool stop_pending = true;
  for (;;) {
    const HANDLE events[] = {watch->end, watch->stop};
    const DWORD count = stop_pending ? 2 : 1;
    const DWORD woken = ::MsgWaitForMultipleObjects(count, events, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) break;
    if (woken == WAIT_OBJECT_0 + 1 && stop_pending) {
      stop_pending = false;
      watch->TellStop();
      continue;
    }
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  }
  if (window != nullptr) ::DestroyWindow(window);
}

}  // namespace

StopRequests::StopRequests() : watch_(std::make_unique<Watch>()) {
  watch_->stop = ManualEvent();
  watch_->end = ManualEvent();
  watch_->finished = ManualEvent();
  stop_event = watch_->stop;
  finished_event = watch_->finished;
  if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    const DWORD error = ::GetLastError();
    stop_event = nullptr;
    for (HANDLE event : {watch_->stop, watch_->end, watch_->finished}) ::CloseHandle(event);
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            "SetConsoleCtrlHandler");
  }
}

StopRequests::~StopRequests() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  stop_event = nullptr;
  if (watch_->watcher.joinable()) {
    ::SetEvent(watch_->end);
    watch_->watcher.join();
  }
  // A handler still waiting lets the process end now. The events stay open: a handler
  // may still hold them, and the process is about to end or to make no new instance.
  ::SetEvent(watch_->finished);
}

void StopRequests::OnStop(std::function<void()> on_stop) {
  watch_->on_stop = std::move(on_stop);
  watch_->watcher = std::thread(WatchRequests, watch_.get());
}

}  // namespace korvel::platform
