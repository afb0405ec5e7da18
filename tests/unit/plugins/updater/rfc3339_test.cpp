/*
 * Checks parse_rfc3339, which reads an RFC 3339 time into a UTC instant in whole seconds, the
 * nanoseconds of the fraction and the written offset in minutes. It refuses any text outside the
 * grammar or the calendar, and it keeps a leap second only where UTC allows one, in a month's last
 * minute.
 */
#include "plugins/updater/rfc3339.h"

#include <gtest/gtest.h>

namespace tarnwell::updater {
namespace {

using namespace std::chrono;

sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  // year(0) and year(-1) are valid here, so expected times before year 1 can be written directly.
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

TEST(Rfc3339, ParsesTimesWithTheirOffsets) {
  struct Case {
    const char* text;
    sys_seconds utc;
    std::uint32_t nanoseconds;
    int offset;
  };
  // The offset is subtracted to reach UTC: 10:20:30.5+01:00 gives 09:20:30 with 500,000,000 ns and
  // an offset of 60. Only the first nine fraction digits count. Near the top, -23:59 adds 23 h 59
  // min to 9999-12-31T23:59:59 and lands on 10000-01-01T23:58:59.
  const Case cases[] = {
      {"2026-03-01T10:20:30Z", utc(2026, 3, 1, 10, 20, 30), 0, 0},
      {"2026-03-01t10:20:30z", utc(2026, 3, 1, 10, 20, 30), 0, 0},
      {"2026-03-01T10:20:30.5+01:00", utc(2026, 3, 1, 9, 20, 30), 500'000'000, 60},
      {"2026-03-01T00:00:00-05:30", utc(2026, 3, 1, 5, 30, 0), 0, -330},
      {"2026-03-01T10:20:30.1234567891Z", utc(2026, 3, 1, 10, 20, 30), 123'456'789, 0},
      // Every year RFC 3339 can write, far past what 64-bit nanoseconds since 1970 hold.
      {"0000-01-01T00:00:00Z", utc(0, 1, 1, 0, 0, 0), 0, 0},
      {"0000-01-01T00:30:00+01:00", utc(-1, 12, 31, 23, 30, 0), 0, 60},
      {"1677-09-21T00:12:43Z", utc(1677, 9, 21, 0, 12, 43), 0, 0},
      {"2263-01-01T00:00:00Z", utc(2263, 1, 1, 0, 0, 0), 0, 0},
      {"9999-12-31T23:59:59.999999999-23:59", utc(10000, 1, 1, 23, 58, 59), 999'999'999, -1439},
      {"0400-02-29T12:00:00Z", utc(400, 2, 29, 12, 0, 0), 0, 0},
      // A leap second at the end of a month in UTC, kept as the minute's last moment.
      {"1990-12-31T23:59:60Z", utc(1990, 12, 31, 23, 59, 59), 999'999'999, 0},
      {"1990-12-31T15:59:60-08:00", utc(1990, 12, 31, 23, 59, 59), 999'999'999, -480},
      {"2016-07-01T01:29:60.5+01:30", utc(2016, 6, 30, 23, 59, 59), 999'999'999, 90},
      {"2024-02-29T23:59:60Z", utc(2024, 2, 29, 23, 59, 59), 999'999'999, 0},
  };
  // A second of 60 is stored as second 59 with 999,999,999 ns, whatever fraction was written.
  // 01:29:60.5+01:30 becomes 23:59:60 UTC on June 30 and is therefore accepted.
  for (const Case& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t.ok()) << c.text << ": " << t.error().message;
    EXPECT_EQ(t->utc, c.utc) << c.text;
    EXPECT_EQ(t->nanoseconds, c.nanoseconds) << c.text;
    EXPECT_EQ(t->offset_minutes, c.offset) << c.text;
  }
}

TEST(Rfc3339, RefusesTextsOutsideTheGrammar) {
  // Refused: a missing second, offset or T; month 13 or 0; February 29 in 2025 and in 1900, a
  // century year not divisible by 400; hour 24, minute 60, second 61; an empty fraction; an offset
  // without a colon or of 24 hours; trailing space; a year that is not four digits; and a leading
  // sign. A second of 60 fails when its UTC time is not 23:59 on a month's last day:
  // 23:59:60+01:00 is 22:59 UTC.
  for (const char* text :
       {"", "2026-03-01", "2026-03-01T10:20Z", "2026-03-01T10:20:30", "2026-03-01 10:20:30Z",
        "2026-13-01T00:00:00Z", "2026-00-01T00:00:00Z", "2025-02-29T00:00:00Z",
        "2026-04-31T00:00:00Z", "2026-03-01T24:00:00Z", "2026-03-01T10:60:00Z",
        "2026-03-01T10:20:61Z", "2026-03-01T10:20:30.Z", "2026-03-01T10:20:30+0100",
        "2026-03-01T10:20:30+24:00", "2026-03-01T10:20:30Z ", "26-03-01T10:20:30Z",
        "+2026-03-01T10:20:30Z", "2026-3-01T10:20:30Z", "1900-02-29T00:00:00Z",
        // A second of 60 anywhere but the last minute of a month in UTC.
        "2026-03-01T10:20:60Z", "2026-06-30T23:58:60Z", "2026-06-29T23:59:60Z",
        "1990-12-31T23:59:60+01:00", "1990-12-31T15:59:60Z"}) {
    EXPECT_FALSE(parse_rfc3339(text).ok()) << text;
  }
}

}  // namespace
}  // namespace tarnwell::updater
