// The machine's wall clock as its calendar shows it: the current date and time in the
// local time zone. localtime_r on POSIX (posix/LocalTime.cpp), GetLocalTime on Windows
// (win32/LocalTime.cpp). Thread-safe; never fails.
#pragma once

namespace korvel::platform {

struct LocalTime {
  int year, month, day;  // month 1 to 12, day 1 to 31
  int hour, minute, second, millisecond;
};

// Now, to the millisecond. A leap second reads as second 59.
LocalTime CurrentLocalTime();

}  // namespace korvel::platform
