// The wall clock seam against the standard library's clock: the local time is a valid
// calendar time that lies a whole number of quarter hours (a time zone's offset) from UTC.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/LocalTime.h"

namespace {

using namespace std::chrono;

TEST(LocalTimeTest, IsUtcMovedByATimeZoneOffset) {
  const auto utc = system_clock::now();
  const korvel::platform::LocalTime local = korvel::platform::CurrentLocalTime();
  const year_month_day date{year(local.year), month(unsigned(local.month)),
                            day(unsigned(local.day))};
  ASSERT_TRUE(date.ok()) << local.year << "-" << local.month << "-" << local.day;
  ASSERT_TRUE(local.hour >= 0 && local.hour < 24 && local.minute >= 0 && local.minute < 60 &&
              local.second >= 0 && local.second < 60 && local.millisecond >= 0 &&
              local.millisecond < 1000);
  const auto as_if_utc = sys_days(date) + hours(local.hour) + minutes(local.minute) +
                         seconds(local.second) + milliseconds(local.millisecond);
  const double offset_minutes = duration<double, minutes::period>(as_if_utc - utc).count();
  EXPECT_LE(std::fabs(offset_minutes), 14 * 60 + 1);
  // Read a moment apart, the two clocks may differ by a little more than the offset.
  EXPECT_LT(std::fabs(offset_minutes - 15 * std::round(offset_minutes / 15)), 0.1)
      << offset_minutes;
}

}  // namespace
