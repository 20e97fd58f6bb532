// Winsock started once for the process, on first use; internal to the Win32 side of the
// platform layer. Throws std::system_error when Winsock cannot start.
#pragma once

#include <winsock2.h>

#include <system_error>

namespace korvel::platform::win32 {

inline void EnsureWinsock() {
  // Never cleaned up: sockets may be in use until the process ends.
  static const int started = [] {
    WSADATA data{};
    const int error = ::WSAStartup(MAKEWORD(2, 2), &data);
    if (error != 0) throw std::system_error(error, std::system_category(), "WSAStartup");
    return 0;
  }();
  (void)started;
}

}  // namespace korvel::platform::win32
