#include "platform/WorkerThread.h"

#include <process.h>
#include <windows.h>

#include <cerrno>
#include <system_error>

namespace korvel::platform {
namespace {

unsigned __stdcall Start(void* body) {
  const std::unique_ptr<WorkerThread::Body> owned(static_cast<WorkerThread::Body*>(body));
  owned->Run();
  return 0;
}

}  // namespace

void WorkerThread::Launch(std::size_t stack_bytes, std::unique_ptr<Body> body) {
  // The size reserves the stack's address space; pages are committed as it grows.
  const uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), Start,
                                            body.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) throw std::system_error(errno, std::generic_category(), "_beginthreadex");
  body.release();  // the thread owns it now
  thread_ = thread;
  joinable_ = true;
}

void WorkerThread::join() {
  if (!joinable_) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(thread_);
  ::WaitForSingleObject(handle, INFINITE);
  ::CloseHandle(handle);
  joinable_ = false;
}

}  // namespace korvel::platform
