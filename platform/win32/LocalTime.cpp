/*
 * Reads the system's local date and time into a LocalTime, field by field, down to milliseconds.
 */
#include "platform/LocalTime.h"

#include <windows.h>

namespace korvel::platform {

LocalTime CurrentLocalTime() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace korvel::platform
