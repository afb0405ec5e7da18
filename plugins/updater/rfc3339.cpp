/*
 * Parses an RFC 3339 timestamp into UTC seconds, nanoseconds and the written offset. Reader walks
 * the text left to right. parse_rfc3339 asks it for each field in order and range-checks each one
 * as soon as it is read, then turns the date and time into UTC by subtracting the offset. A second
 * of 60 is read as 59 with the largest fraction, and kept only if the next second starts a month
 * in UTC.
 */
#include "plugins/updater/rfc3339.h"

#include <string>

namespace tarnwell::updater {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // Returning '\0' at the end makes every digit and literal check fail there instead of reading
  // past the text.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  void skip() { ++pos_; }

  // Exactly `digits` decimal digits.
  Result<int> number(int digits, std::string_view what) {
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      char c = peek();
      if (c < '0' || c > '9')
        return fail("the " + std::string(what) + " must have " + std::to_string(digits) +
                    " digits");
      value = value * 10 + (c - '0');
      skip();
    }
    return value;
  }

  Status literal(char expected, std::string_view what) {
    if (peek() != expected)
      return fail("expected '" + std::string(1, expected) + "' " + std::string(what));
    skip();
    return {};
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Example: 2000 is a leap year and 1900 is not; year 0 counts as one.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has been checked to lie from 1 to 12 before this is called, so the index is in
  // range.
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Leap seconds are inserted only at the end of a month, after 23:59:59 UTC.
bool is_last_second_of_a_month(std::chrono::sys_seconds utc) {
  using namespace std::chrono;
  const sys_seconds next = utc + seconds(1);
  const sys_days next_day = floor<days>(next);
  // Example: 2016-12-31 23:59:59 becomes 2017-01-01 00:00:00, midnight of day 1, so it passes; any
  // time other than 23:59:59 UTC fails the midnight test.
  return next == next_day && year_month_day(next_day).day() == day(1);
}

}  // namespace

Result<OffsetDateTime> parse_rfc3339(std::string_view text) {
  Reader r(text);
  auto year = r.number(4, "year");
  if (!year) return year.error();
  if (auto s = r.literal('-', "after the year"); !s) return s.error();
  auto month = r.number(2, "month");
  if (!month) return month.error();
  if (*month < 1 || *month > 12) return fail("the month is out of range");
  if (auto s = r.literal('-', "after the month"); !s) return s.error();
  auto day = r.number(2, "day");
  if (!day) return day.error();
  if (*day < 1 || *day > days_in_month(*year, *month)) return fail("the day is out of range");
  if (r.peek() != 'T' && r.peek() != 't') return fail("expected 'T' between the date and the time");
  r.skip();
  auto hour = r.number(2, "hour");
  if (!hour) return hour.error();
  if (*hour > 23) return fail("the hour is out of range");
  if (auto s = r.literal(':', "after the hour"); !s) return s.error();
  auto minute = r.number(2, "minute");
  if (!minute) return minute.error();
  if (*minute > 59) return fail("the minute is out of range");
  if (auto s = r.literal(':', "after the minute"); !s) return s.error();
  auto second = r.number(2, "second");
  if (!second) return second.error();
  bool leap_second = *second == 60;
  if (*second > 60) return fail("the second is out of range");
  std::int64_t nanos = 0;
  if (r.peek() == '.') {
    r.skip();
    int digits = 0;
    while (r.peek() >= '0' && r.peek() <= '9') {
      // Digits past nanoseconds are read and dropped.
      if (digits < 9) nanos = nanos * 10 + (r.peek() - '0');
      ++digits;
      r.skip();
    }
    if (digits == 0) return fail("the fraction of a second must have at least one digit");
    // Pads to nanoseconds: ".5" gives 500000000, and ".1234567891" keeps 123456789.
    for (int i = digits; i < 9; ++i) nanos *= 10;
  }
  int offset_minutes = 0;
  char sign = r.peek();
  if (sign == 'Z' || sign == 'z') {
    r.skip();
  } else if (sign == '+' || sign == '-') {
    r.skip();
    auto off_hour = r.number(2, "offset hour");
    if (!off_hour) return off_hour.error();
    if (*off_hour > 23) return fail("the offset hour is out of range");
    if (auto s = r.literal(':', "in the offset"); !s) return s.error();
    auto off_minute = r.number(2, "offset minute");
    if (!off_minute) return off_minute.error();
    if (*off_minute > 59) return fail("the offset minute is out of range");
    // Example: "-05:30" gives -330 minutes, and the UTC time below subtracts it, adding five and a
    // half hours.
    offset_minutes = (*off_hour * 60 + *off_minute) * (sign == '-' ? -1 : 1);
  } else {
    return fail("expected an offset ('Z', '+hh:mm' or '-hh:mm')");
  }
  if (!r.at_end()) return fail("unexpected text after the offset");

  using namespace std::chrono;
  // Any written fraction is overwritten, so the leap second maps to the last instant of minute 59.
  if (leap_second) {
    *second = 59;
    nanos = 999'999'999;
  }
  sys_days date =
      year_month_day{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                     std::chrono::day(static_cast<unsigned>(*day))};
  sys_seconds utc =
      date + hours(*hour) + minutes(*minute) + seconds(*second) - minutes(offset_minutes);
  // The test runs in UTC, so "2016-12-31T18:59:60-05:00" is accepted, being 23:59:59 UTC on the
  // last day of the year.
  if (leap_second && !is_last_second_of_a_month(utc)) {
    return fail("a second of 60 is allowed only at 23:59 UTC on the last day of a month");
  }
  return OffsetDateTime{utc, static_cast<std::uint32_t>(nanos), offset_minutes};
}

}  // namespace tarnwell::updater
