// The system's date-time: days since 1899-12-30 00:00 local time in a double, the
// fraction being the time of day (for days before that date the fraction still counts
// forward from midnight). The zero value stands for no time at all.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

using TDateTime = double;

namespace korvel {

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// Raised when a text does not read as a date-time; what() is the operator's message.
class DateTimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// nullopt when a part is out of range (month 13, 30 February, hour 24, ...).
std::optional<TDateTime> EncodeDateTime(const DateTimeParts& parts);
DateTimeParts DecodeDateTime(TDateTime value);

// The current local date-time, to the millisecond.
TDateTime Now();

// x moved by whole minutes, computed in extended precision and rounded once.
TDateTime AddMinutes(TDateTime x, int64_t minutes);

// Formats with the tokens yyyy, yy, mm (month), dd, hh (24-hour), nn (minute), ss and
// zzz (milliseconds); every other character is copied.
std::string FormatDateTime(const std::string& pattern, TDateTime value);

// Reads a date-time with the program-wide formats: a date "y-m-d" (or "m-d" in the
// current year; a year of one or two digits lies within 50 years before and 49 after
// the current one), a time "h[:n[:s]]", or both joined by blanks. A time alone falls on
// 1899-12-30. Throws DateTimeError for any other text, a fraction of a second included.
TDateTime StrToDateTime(const std::string& text);

// StrToDateTime that also takes milliseconds after the seconds, as "." and three
// digits: the form date-times are stored in ("yyyy-mm-dd hh:nn:ss.zzz").
TDateTime StoredTextToDateTime(const std::string& text);

}  // namespace korvel
