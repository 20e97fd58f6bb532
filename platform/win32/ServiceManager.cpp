/*
 * Runs the program as a Windows service. RunAsService hands ServiceMain to the service dispatcher,
 * which calls it on a thread of its own. ServiceMain registers the control handler and an event
 * source, reports start pending, runs the given function and reports stopped with its result.
 * File-scope state under status_mutex lets any thread report status or write event log lines
 * meanwhile. OnControl turns a stop or shut-down into a stop request.
 */
#include "platform/ServiceManager.h"

#include <windows.h>

#include <mutex>
#include <system_error>

#include "platform/win32/ServiceStop.h"
#include "platform/win32/Wide.h"

namespace korvel::platform {
namespace {

// How long the manager is to wait for the next report while starting or stopping: the
// encoder's port and the record store's waiting rows may take a while.
constexpr DWORD kPendingWaitHintMs = 30000;

// The running service, between ServiceMain and the reports of any thread.
std::mutex status_mutex;
// Null until ServiceMain registers, so a report made outside a service does nothing.
SERVICE_STATUS_HANDLE status_handle = nullptr;
// Kept between reports so the check point can count up.
SERVICE_STATUS status{};
std::wstring service_name;
HANDLE event_source = nullptr;  // the Application event log, under the service's name
// Points at RunAsService's argument and is only used while the dispatcher blocks inside
// RunAsService.
const std::function<int()>* service_run = nullptr;
// Written on ServiceMain's thread, and read by RunAsService once the dispatcher has returned; it
// also carries a failed registration's error code.
int service_result = 0;

void Report(DWORD state, int exit_code) {
  const std::lock_guard lock(status_mutex);
  if (status_handle == nullptr) return;
  const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // Stop and shut-down controls are accepted only while running; pending and stopped states accept
  // none.
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // A result of 5 reports ERROR_SERVICE_SPECIFIC_ERROR with 5 as the service-specific code.
  status.dwWin32ExitCode = exit_code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = static_cast<DWORD>(exit_code);
  // Each pending report advances the check point, and any other state resets it. Start pending
  // gives 1, running gives 0, and a later stop pending gives 1 again.
  status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
  status.dwWaitHint = pending ? kPendingWaitHintMs : 0;
  ::SetServiceStatus(status_handle, &status);
}

DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // Stop pending is reported before the stop request goes out.
      Report(SERVICE_STOP_PENDING, 0);
      win32::RequestServiceStop();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  const SERVICE_STATUS_HANDLE handle =
      ::RegisterServiceCtrlHandlerExW(service_name.c_str(), OnControl, nullptr);
  if (handle == nullptr) {
    // The registration error becomes RunAsService's result.
    service_result = static_cast<int>(::GetLastError());
    return;
  }
  {
    const std::lock_guard lock(status_mutex);
    status_handle = handle;
    event_source = ::RegisterEventSourceW(nullptr, service_name.c_str());
  }
  Report(SERVICE_START_PENDING, 0);
  // No exception may leave this callback of the service manager's.
  try {
    service_result = (*service_run)();
  } catch (...) {
    // An exception turns into result 1, which is reported as a service-specific error.
    service_result = 1;
  }
  {
    const std::lock_guard lock(status_mutex);
    // The close happens under the lock, so TellServiceStatus never writes to a closed source.
    if (event_source != nullptr) ::DeregisterEventSource(event_source);
    event_source = nullptr;
  }
  Report(SERVICE_STOPPED, service_result);
}

}  // namespace

void TellServiceReady() { Report(SERVICE_RUNNING, 0); }

void TellServiceStopping() { Report(SERVICE_STOP_PENDING, 0); }

// Lines from before registration or after ServiceMain has finished are dropped.
void TellServiceStatus(const std::string& line, ServiceEvent kind) {
  const std::lock_guard lock(status_mutex);
  if (event_source == nullptr) return;
  const WORD type = kind == ServiceEvent::kError     ? EVENTLOG_ERROR_TYPE
                    : kind == ServiceEvent::kWarning ? EVENTLOG_WARNING_TYPE
                                                     : EVENTLOG_INFORMATION_TYPE;
  const std::wstring text = win32::Wide(line);
  const wchar_t* strings[] = {text.c_str()};
  ::ReportEventW(event_source, type, 0, 0, nullptr, 1, 0, strings, nullptr);
}

int RunAsService(const std::string& name, const std::function<int()>& run) {
  service_name = win32::Wide(name);
  service_run = &run;
  // Marked before dispatching, so a log-off is not taken as a stop request.
  win32::MarkAsService();
  // The entry's name points into service_name, which stays alive at file scope through the
  // dispatch.
  SERVICE_TABLE_ENTRYW table[] = {{service_name.data(), ServiceMain}, {nullptr, nullptr}};
  // Returns once the service has reported itself stopped.
  if (!::StartServiceCtrlDispatcherW(table))
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "StartServiceCtrlDispatcher");
  return service_result;
}

}  // namespace korvel::platform
