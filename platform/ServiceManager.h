// Tells the service manager that started this process how the service stands. On Linux,
// systemd's notify protocol: one datagram to the unix socket that $NOTIFY_SOCKET names (a
// path, or an abstract name written with a leading '@'), as a unit of Type=notify waits
// for (posix/ServiceManager.cpp); nothing when the variable is unset. On Windows, the
// service control manager's states, while RunAsService runs (win32/ServiceManager.cpp);
// nothing otherwise.
//
// Best effort: a service manager that cannot be reached is not an error of the service.
// Any thread may call.
#pragma once

#include <functional>
#include <string>

namespace korvel::platform {

// The service has started and serves requests (Windows: SERVICE_RUNNING, and from now on
// the manager's stop and shut-down are accepted).
void TellServiceReady();

// The service has begun to stop (Windows: SERVICE_STOP_PENDING).
void TellServiceStopping();

enum class ServiceEvent { kInformation, kWarning, kError };

// One line (UTF-8) saying how the service stands, at a start, a stop, a failure or a
// change such as an outage: systemd's STATUS=, which `systemctl status` shows (the kind
// is not told); on Windows, while RunAsService runs, an entry of that kind in the
// Application event log under the service's name. Nothing otherwise.
void TellServiceStatus(const std::string& line, ServiceEvent kind);

// Windows: runs this process as the service `name` (SERVICE_WIN32_OWN_PROCESS) that the
// service control manager started. Reports start pending, calls `run` on the service's
// thread, and reports stopped with run's result as the service's exit code (a service-
// specific code, which `sc query` shows, when it is not 0); returns that result. While
// `run` runs, the manager's stop and shut-down controls are stop requests of
// platform/StopRequests.h, and a log-off is none (a service outlives the sessions).
// An exception from `run` ends the service with exit code 1. Throws std::system_error when the
// process was not started by the service manager. POSIX: services are systemd's units; throws
// std::runtime_error.
int RunAsService(const std::string& name, const std::function<int()>& run);

}  // namespace korvel::platform
