/*
 * Converts between civil date-time fields and the day-count double, using <chrono> civil dates
 * shifted by a fixed day offset, and formats and parses the text forms. Parsing runs small
 * scanners over the trimmed text. They share one position and skip blanks before each number or
 * mark. ReadDateTime joins the date and time scanners and hands the fields to EncodeDateTime,
 * which does the range checks, so each error comes out as one DateTimeError.
 */
#include "common/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/Numbers.h"
#include "common/Text.h"
#include "platform/LocalTime.h"

namespace korvel {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Adding this to a sys_days count moves the origin from the Unix epoch to the system's epoch.
constexpr int64_t kDelphiEpochFromUnix = 25569;  // 1899-12-30 to 1970-01-01
constexpr double kMsPerDay = 86400000.0;

// The width is a minimum and the sign is dropped, so Pad(-5, 2) gives "05" and Pad(123, 2) gives
// "123".
std::string Pad(int value, int width) {
  std::string s = std::to_string(value < 0 ? -value : value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// A run of digits at `pos`, as a number and its digit count.
bool ScanNumber(const std::string& s, size_t& pos, int& value, int& digits) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
  const size_t start = pos;
  // find_first_not_of returns npos when the digits run to the end of the text; min clamps that to
  // the size.
  pos = std::min(s.find_first_not_of("0123456789", start), s.size());
  const std::optional<uint32_t> number =
      ParseDigits(std::string_view(s).substr(start, pos - start));
  // The cap keeps every value far inside int, so the year arithmetic below cannot overflow.
  if (!number || *number > 1000000) return false;
  value = static_cast<int>(*number);
  digits = static_cast<int>(pos - start);
  return true;
}

// Blanks before the mark are skipped even when the mark is not there, so pos can move forward on
// failure.
bool ScanChar(const std::string& s, size_t& pos, char c) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// "y-m-d" or "m-d" at `pos`; false (with `pos` unspecified) when there is none.
bool ScanDate(const std::string& s, size_t& pos, DateTimeParts& parts) {
  std::vector<std::pair<int, int>> numbers;  // value, digit count
  int value, digits;
  if (!ScanNumber(s, pos, value, digits)) return false;
  numbers.push_back({value, digits});
  // At most three numbers are read; a further "-" is left behind, and AtEnd rejects it.
  while (numbers.size() < 3 && ScanChar(s, pos, '-')) {
    if (!ScanNumber(s, pos, value, digits)) return false;
    numbers.push_back({value, digits});
  }
  if (numbers.size() < 2) return false;
  // The current year comes from the clock on each call, so "m-d" and two-digit years depend on
  // when the text is read.
  const int current_year = DecodeDateTime(Now()).year;
  if (numbers.size() == 2) {
    parts.year = current_year;
    parts.month = numbers[0].first;
    parts.day = numbers[1].first;
  } else {
    parts.year = numbers[0].first;
    // Only a year typed with one or two digits is windowed; "0095" has four digits and stays year
    // 95.
    if (numbers[0].second <= 2) {
      // The year ending in these digits within [current - 50, current + 49].
      int year = current_year - 50;
      // With a current year of 2000, year starts at 1950. Typed 95 gives (95 - 1950) % 100 = -55,
      // then +100 and %100 give 45, so 1995. Typed 10 gives 60, so 2010.
      year += ((parts.year - year) % 100 + 100) % 100;
      parts.year = year;
    }
    parts.month = numbers[1].first;
    parts.day = numbers[2].first;
  }
  return true;
}

// "h[:n[:s]]"; with `milliseconds`, seconds may be followed by "." and three digits.
bool ScanTime(const std::string& s, size_t& pos, DateTimeParts& parts, bool milliseconds) {
  int digits;
  if (!ScanNumber(s, pos, parts.hour, digits)) return false;
  if (ScanChar(s, pos, ':')) {
    if (!ScanNumber(s, pos, parts.minute, digits)) return false;
    if (ScanChar(s, pos, ':')) {
      if (!ScanNumber(s, pos, parts.second, digits)) return false;
      // With milliseconds, "." must be followed by exactly three digits, so "12:00:00.5" fails.
      // Without milliseconds the "." is left in the text and AtEnd refuses it.
      if (milliseconds && ScanChar(s, pos, '.') &&
          !(ScanNumber(s, pos, parts.msec, digits) && digits == 3))
        return false;
    }
  }
  return true;
}

bool AtEnd(const std::string& s, size_t pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
  return pos == s.size();
}

}  // namespace

std::optional<TDateTime> EncodeDateTime(const DateTimeParts& p) {
  if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 ||
      p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59 ||
      p.msec < 0 || p.msec > 999) {
    return std::nullopt;
  }
  const year_month_day civil{std::chrono::year(p.year), std::chrono::month(p.month),
                             std::chrono::day(p.day)};
  if (!civil.ok()) return std::nullopt;  // 30 February, 31 April, ...
  // sys_days counts days from the Unix epoch; adding the offset gives the system's day number.
  const double date =
      static_cast<double>(sys_days(civil).time_since_epoch().count() + kDelphiEpochFromUnix);
  // For example, 06:00:00.000 is 21600000 ms / 86400000 = 0.25.
  const double time =
      (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.msec) / kMsPerDay;
  // Before 1899-12-30 the day count is negative but the time of day still counts forward.
  return date < 0 ? date - time : date + time;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  DateTimeParts p;
  // The magnitude of the fraction is taken, because a negative value's fraction still counts
  // forward from midnight.
  const double whole = std::trunc(value);
  int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  int64_t whole_days = static_cast<int64_t>(whole);
  // A fraction of 0.9999999999 rounds to 86400000 ms; it becomes 0 ms, and the day moves one
  // further from zero.
  if (ms >= 86400000) {  // rounding reached the next midnight
    ms -= 86400000;
    whole_days += value < 0 ? -1 : 1;
  }
  // The day count goes back to the Unix origin so that <chrono> can give the civil date.
  const year_month_day civil{sys_days(days(whole_days - kDelphiEpochFromUnix))};
  p.year = static_cast<int>(civil.year());
  p.month = static_cast<int>(static_cast<unsigned>(civil.month()));
  p.day = static_cast<int>(static_cast<unsigned>(civil.day()));
  p.msec = static_cast<int>(ms % 1000);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.minute = static_cast<int>(ms / 60000 % 60);
  // No modulus is needed here, because ms is below 86400000 after the carry, so the hour is at
  // most 23.
  p.hour = static_cast<int>(ms / 3600000);
  return p;
}

TDateTime Now() {
  const platform::LocalTime now = platform::CurrentLocalTime();
  return *EncodeDateTime(
      {now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond});
}

// Zero returns x as it is, without the multiply and divide.
TDateTime AddMinutes(TDateTime x, int64_t minutes) {
  if (minutes == 0) return x;
  // x = 1.5 plus 90 minutes gives (2160 + 90) / 1440 = 1.5625.
  const long double result = (static_cast<long double>(x) * 1440.0L + minutes) / 1440.0L;
  return static_cast<double>(result);
}

std::string FormatDateTime(const std::string& pattern, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  std::string out;
  // Matching is case-sensitive, so "MM" is copied as text. "mm" is always the month, never the
  // minute.
  for (size_t i = 0; i < pattern.size();) {
    auto token = [&](const char* t) { return pattern.compare(i, std::strlen(t), t) == 0; };
    // yyyy is tried before yy, so four y's print the full year once rather than the two-digit year
    // twice.
    if (token("yyyy"))
      out += Pad(p.year, 4), i += 4;
    else if (token("zzz"))
      out += Pad(p.msec, 3), i += 3;
    else if (token("yy"))
      out += Pad(p.year % 100, 2), i += 2;
    else if (token("mm"))
      out += Pad(p.month, 2), i += 2;
    else if (token("dd"))
      out += Pad(p.day, 2), i += 2;
    else if (token("hh"))
      out += Pad(p.hour, 2), i += 2;
    else if (token("nn"))
      out += Pad(p.minute, 2), i += 2;
    else if (token("ss"))
      out += Pad(p.second, 2), i += 2;
    else
      out += pattern[i++];
  }
  return out;
}

namespace {

// A date is tried first. After a date, the rest must be empty or a time.
TDateTime ReadDateTime(const std::string& text, bool milliseconds) {
  const std::string s = Trim(text);
  DateTimeParts parts;
  size_t pos = 0;
  bool ok = false;
  if (ScanDate(s, pos, parts)) {
    ok = AtEnd(s, pos) || ScanTime(s, pos, parts, milliseconds);
  } else {
    // ScanDate may already have moved pos and set fields, so both are reset before the whole text
    // is read as a time on the default date.
    parts = DateTimeParts{};
    pos = 0;
    ok = ScanTime(s, pos, parts, milliseconds);
  }
  std::optional<TDateTime> value;
  // Text left after the parts, or a field out of range, leaves value empty and throws the same
  // error.
  if (ok && AtEnd(s, pos)) value = EncodeDateTime(parts);
  if (!value) throw DateTimeError("'" + text + "' is not a valid date and time");
  return *value;
}

}  // namespace

TDateTime StrToDateTime(const std::string& text) { return ReadDateTime(text, false); }

TDateTime StoredTextToDateTime(const std::string& text) { return ReadDateTime(text, true); }

}  // namespace korvel
