// Between the service's control handler (ServiceManager.cpp) and the stop requests
// (StopRequests.cpp) of a process that runs as a Windows service.
#pragma once

namespace korvel::platform::win32 {

// From now on the process is a service: a log-off ends none of its sessions and is no
// stop request.
void MarkAsService();

// The service manager's stop or shut-down: a stop request for the StopRequests instance
// that lives, if one does.
void RequestServiceStop();

}  // namespace korvel::platform::win32
