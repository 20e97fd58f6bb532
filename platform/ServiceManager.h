// Tells the service manager that started this process how the service stands. On Linux,
// systemd's notify protocol: one datagram to the unix socket that $NOTIFY_SOCKET names (a
// path, or an abstract name written with a leading '@'), as a unit of Type=notify waits
// for (posix/ServiceManager.cpp). Nothing when the variable is unset, and nothing on
// Windows (win32/ServiceManager.cpp).
//
// Best effort: a socket that cannot be reached is not an error of the service. Any thread
// may call.
#pragma once

namespace korvel::platform {

// The service has started and serves requests.
void TellServiceReady();

// The service has begun to stop.
void TellServiceStopping();

}  // namespace korvel::platform
