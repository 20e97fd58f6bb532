/*
 * Reads the wall clock once and splits it into local calendar fields with localtime_r, taking the
 * milliseconds from the same reading.
 */
#include "platform/LocalTime.h"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace korvel::platform {

LocalTime CurrentLocalTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const time_t seconds = system_clock::to_time_t(now);
  tm local{};
  ::localtime_r(&seconds, &local);
  const auto millisecond = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm_year counts from 1900 and tm_mon from 0; a leap second (tm_sec 60) is told as 59.
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          std::min(local.tm_sec, 59),
          static_cast<int>(millisecond)};
}

}  // namespace korvel::platform
