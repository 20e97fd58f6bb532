#include "platform/FileNameWatch.h"

#include <windows.h>

#include <atomic>
#include <future>
#include <system_error>
#include <thread>

#include "platform/win32/Wide.h"

namespace korvel::platform {

// A change notification is an I/O request of the thread that asks for it, and a thread
// that ends takes its requests with it: the watch's own thread asks for every one, and
// waits on it, for as long as the watch lasts.
struct FileNameWatch::Notice {
  ~Notice() {
    ::SetEvent(stop);
    if (thread.joinable()) thread.join();
    if (change != INVALID_HANDLE_VALUE) ::FindCloseChangeNotification(change);
    ::CloseHandle(stop);
  }

  // The watch's thread: arms the notification, tells `armed` whether it could, then counts
  // the notices until the watch stops or the notification fails.
  void Run(const std::wstring& folder, std::promise<bool>& armed) {
    // Files made, deleted or renamed in the folder (not below it).
    change = ::FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    armed.set_value(change != INVALID_HANDLE_VALUE);
    if (change == INVALID_HANDLE_VALUE) return;
    const HANDLE waited[] = {change, stop};
    while (::WaitForMultipleObjects(2, waited, FALSE, INFINITE) == WAIT_OBJECT_0) {
      // Armed again before the notice is counted: a change after the count is told anew.
      const bool rearmed = ::FindNextChangeNotification(change);
      changes.fetch_add(1, std::memory_order_release);
      if (!rearmed) break;
    }
    ended.store(true, std::memory_order_release);
  }

  HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE change = INVALID_HANDLE_VALUE;  // written by the thread before `armed` is told
  std::atomic<unsigned> changes{0};
  std::atomic<bool> ended{false};
  unsigned taken = 0;  // the owner's count of the notices told
  std::thread thread;
};

FileNameWatch::FileNameWatch() = default;
FileNameWatch::~FileNameWatch() = default;

bool FileNameWatch::Watch(const std::string& path) {
  Stop();
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  auto notice = std::make_unique<Notice>();
  if (!notice->stop) return false;
  std::promise<bool> armed;
  std::future<bool> told = armed.get_future();
  try {
    // The promise goes with the thread: it is still being set when `told` returns.
    notice->thread = std::thread([raw = notice.get(), wide = win32::Wide(folder),
                                  armed = std::move(armed)]() mutable { raw->Run(wide, armed); });
  } catch (const std::system_error&) {
    return false;
  }
  if (!told.get()) return false;
  notice_ = std::move(notice);
  return true;
}

void FileNameWatch::Stop() { notice_.reset(); }

bool FileNameWatch::TakeChange() {
  if (!notice_) return false;
  const unsigned changes = notice_->changes.load(std::memory_order_acquire);
  if (changes == notice_->taken && !notice_->ended.load(std::memory_order_acquire)) return false;
  notice_->taken = changes;
  return true;
}

bool FileNameWatch::HasChange() const {
  if (!notice_) return false;
  return notice_->changes.load(std::memory_order_acquire) != notice_->taken ||
         notice_->ended.load(std::memory_order_acquire);
}

}  // namespace korvel::platform
