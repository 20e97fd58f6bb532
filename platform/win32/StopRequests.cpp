#include "platform/StopRequests.h"

#include <windows.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace korvel::platform {
namespace {

// How long a console close, log-off or shut-down waits for the program to finish its
// stop; Windows ends the process after about five seconds anyway.
constexpr DWORD kFinishWaitMs = 4500;

// The instance's events, for the handler, which Windows calls on a thread of its own.
std::atomic<HANDLE> stop_event{nullptr};
std::atomic<HANDLE> finished_event{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const HANDLE stop = stop_event.load();
  if (stop == nullptr) return FALSE;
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

// `stop` is set by a stop request, `end` by the destructor, `finished` once the instance
// is gone, for a console close waiting on it.
struct StopRequests::Watch {
  HANDLE stop = nullptr;
  HANDLE end = nullptr;
  HANDLE finished = nullptr;
  std::thread watcher;
};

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
  watch_->watcher = std::thread([watch = watch_.get(), on_stop = std::move(on_stop)] {
    const HANDLE events[] = {watch->end, watch->stop};
    if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) on_stop();
  });
}

}  // namespace korvel::platform
