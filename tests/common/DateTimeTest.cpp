/*
 * Tests the date and time helpers. TDateTime counts days from 1899-12-30, with the time of day as
 * the fraction. EncodeDateTime checks every part and DecodeDateTime undoes it down to
 * milliseconds. The tests also cover AddMinutes, the FormatDateTime tokens, and the text readers
 * StrToDateTime and StoredTextToDateTime. At builds values from parts, and Show prints them with
 * milliseconds so a failure shows the full value.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"

namespace korvel {
namespace {

// value() throws on invalid parts, so a mistyped test date fails at once.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int msec = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, msec}).value();
}

std::string Show(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value); }

int CurrentYear() { return DecodeDateTime(Now()).year; }

// The last two digits of a year, e.g. 2073 gives "73".
std::string TwoDigits(int year) {
  return {static_cast<char>('0' + year % 100 / 10), static_cast<char>('0' + year % 10)};
}

TEST(DateTimeTest, EncodesDaysSince1899AndDecodesBack) {
  // Day 0 is 1899-12-30; 2008-01-01 is 39448 days later, and 18:00 adds 0.75.
  EXPECT_EQ(At(1899, 12, 30), 0.0);
  EXPECT_EQ(At(2008, 1, 1), 39448.0);
  EXPECT_EQ(At(2008, 1, 1, 18), 39448.75);
  // Before the epoch the day count is negative and the time of day still counts forward.
  EXPECT_EQ(At(1899, 12, 29, 18), -1.75);
  const DateTimeParts cases[] = {
      {1899, 12, 30, 0, 0, 0, 0},      {1899, 12, 29, 6, 0, 0, 0}, {1800, 6, 15, 6, 30, 15, 250},
      {1, 1, 1, 0, 0, 0, 1},           {2000, 2, 29, 12, 0, 0, 0}, {2008, 3, 15, 23, 59, 59, 999},
      {9999, 12, 31, 23, 59, 59, 999}, {1899, 12, 31, 0, 0, 0, 0},
  };
  // Each case must survive the round trip in every part, from year 1 to 9999 and on both sides of
  // day 0.
  for (const DateTimeParts& p : cases) {
    const DateTimeParts back =
        DecodeDateTime(At(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec));
    EXPECT_EQ(
        std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second, back.msec),
        std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec))
        << p.year << "-" << p.month << "-" << p.day;
  }
  // 2007 and 1900 have no 29 February, a century year not divisible by 400 is no leap year, and
  // years 0 and 10000 are outside 1 to 9999.
  const DateTimeParts invalid[] = {
      {2007, 2, 29}, {1900, 2, 29}, {2008, 13, 1},    {2008, 4, 31},       {2008, 1, 0},
      {0, 1, 1},     {10000, 1, 1}, {2008, 1, 1, 24}, {2008, 1, 1, 0, 60}, {2008, 1, 1, 0, 0, 60},
  };
  for (const DateTimeParts& p : invalid)
    EXPECT_FALSE(EncodeDateTime(p)) << p.year << "-" << p.month << "-" << p.day << " " << p.hour;
}

TEST(DateTimeTest, AddMinutesMovesByWholeMinutes) {
  const TDateTime x = At(2008, 1, 1, 0, 10);
  EXPECT_EQ(Show(AddMinutes(x, -15)), "2007-12-31 23:55:00.000");
  EXPECT_EQ(AddMinutes(x, 0), x);
  // Adding zero returns even a value lying off the millisecond grid unchanged.
  const TDateTime odd = At(2008, 5, 1, 14, 0, 0, 1) + 1e-12;
  EXPECT_EQ(AddMinutes(odd, 0), odd);
  // 2008 is a leap year, so 23:30 plus an hour lands on 29 February.
  EXPECT_EQ(Show(AddMinutes(At(2008, 2, 28, 23, 30), 60)), "2008-02-29 00:30:00.000");
  // 366 days: 2008-05-01 to 2009-05-01 is only 365 days, as February 2009 has 28, so the result is
  // 2 May.
  EXPECT_EQ(Show(AddMinutes(At(2008, 5, 1, 14), 1440LL * 366)), "2009-05-02 14:00:00.000");
}

TEST(DateTimeTest, FormatsEveryToken) {
  const TDateTime value = At(2008, 3, 5, 9, 7, 4, 32);
  // Characters that are no token are copied as they are.
  EXPECT_EQ(FormatDateTime("yyyy|yy|mm|dd|hh|nn|ss|zzz|x-: /", value),
            "2008|08|03|05|09|07|04|032|x-: /");
  EXPECT_EQ(FormatDateTime("yyyymmdd", At(2008, 3, 15, 23, 59)), "20080315");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", At(1899, 12, 29, 6)), "1899-12-29 06:00:00");
}

TEST(DateTimeTest, ReadsDatesAndTimesInTheProgramFormats) {
  const int year = CurrentYear();
  // Two-digit years fall within 50 years before and 49 after the current one.
  const std::string yy_latest = TwoDigits(year + 49), yy_earliest = TwoDigits(year + 50);
  const std::pair<std::string, TDateTime> cases[] = {
      {"2008-05-01 14:00:00", At(2008, 5, 1, 14)},
      {"2008-05-01 14:05", At(2008, 5, 1, 14, 5)},
      {"2008-05-01 14", At(2008, 5, 1, 14)},
      {"2008-5-1", At(2008, 5, 1)},
      {"  2008-05-01   14:00  ", At(2008, 5, 1, 14)},
      {"08-05-01 14:00", At(2008, 5, 1, 14)},
      {yy_latest + "-01-01", At(year + 49, 1, 1)},
      {yy_earliest + "-01-01", At(year - 50, 1, 1)},
      {"05-01", At(year, 5, 1)},
      {"05-01 14:00", At(year, 5, 1, 14)},
      {" 14:00:00", At(1899, 12, 30, 14)},
      {"14:00", At(1899, 12, 30, 14)},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Show(StrToDateTime(text)), Show(value)) << text;
  // The year is read again after the checks, to detect a change between building the expectations
  // and reading the texts.
  if (CurrentYear() != year) GTEST_SKIP() << "the year changed during the test";
}

TEST(DateTimeTest, RejectsTextsThatAreNoDateTime) {
  // The reader accepts only dash dates and colon times, up to seconds. Impossible dates, T and
  // slash forms, trailing text and any milliseconds are refused.
  const char* cases[] = {"2008-02-30",
                         "2008-13-01",
                         "2008-05-01 24:00",
                         "2008-05-01 14:60",
                         "abc",
                         "",
                         " ",
                         "2008-05-01x",
                         "2008-05-01 14:00x",
                         "2008-05-01 :00",
                         "14:",
                         "2008-05-01T14:00",
                         "2008/05/01",
                         "14:00:00.500",
                         "14:00:00.5",
                         "2008-05-01 14:00:00.000"};
  for (const char* text : cases) EXPECT_THROW(StrToDateTime(text), DateTimeError) << text;
}

// The stored form adds exactly three millisecond digits; one or four digits are refused.
TEST(DateTimeTest, StoredTextKeepsItsMilliseconds) {
  EXPECT_EQ(Show(StoredTextToDateTime("2008-05-01 14:05:06.007")),
            Show(At(2008, 5, 1, 14, 5, 6, 7)));
  EXPECT_EQ(Show(StoredTextToDateTime("2008-05-01 14:05:06")), Show(At(2008, 5, 1, 14, 5, 6)));
  for (const char* text : {"2008-05-01 14:05:06.5", "2008-05-01 14:05:06.0070", "14:00.500"})
    EXPECT_THROW(StoredTextToDateTime(text), DateTimeError) << text;
}

}  // namespace
}  // namespace korvel
