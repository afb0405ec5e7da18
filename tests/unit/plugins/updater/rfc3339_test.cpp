#include "plugins/updater/rfc3339.h"

#include <gtest/gtest.h>

namespace tarnwell::updater {
namespace {

using namespace std::chrono;

sys_time<nanoseconds> utc(int y, unsigned mo, unsigned d, int h, int mi, int s, long ns = 0) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) +
         nanoseconds(ns);
}

TEST(Rfc3339, ParsesTimesWithTheirOffsets) {
  struct Case {
    const char* text;
    sys_time<nanoseconds> utc;
    int offset;
  };
  const Case cases[] = {
      {"2026-03-01T10:20:30Z", utc(2026, 3, 1, 10, 20, 30), 0},
      {"2026-03-01t10:20:30z", utc(2026, 3, 1, 10, 20, 30), 0},
      {"2026-03-01T10:20:30.5+01:00", utc(2026, 3, 1, 9, 20, 30, 500'000'000), 60},
      {"2026-03-01T00:00:00-05:30", utc(2026, 3, 1, 5, 30, 0), -330},
      {"2026-03-01T10:20:30.1234567891Z", utc(2026, 3, 1, 10, 20, 30, 123'456'789), 0},
      {"2024-02-29T23:59:60Z", utc(2024, 2, 29, 23, 59, 59, 999'999'999), 0},
  };
  for (const Case& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t.ok()) << c.text << ": " << t.error().message;
    EXPECT_EQ(t->utc, c.utc) << c.text;
    EXPECT_EQ(t->offset_minutes, c.offset) << c.text;
  }
}

TEST(Rfc3339, RefusesTextsOutsideTheGrammar) {
  for (const char* text :
       {"", "2026-03-01", "2026-03-01T10:20Z", "2026-03-01T10:20:30", "2026-03-01 10:20:30Z",
        "2026-13-01T00:00:00Z", "2026-00-01T00:00:00Z", "2025-02-29T00:00:00Z",
        "2026-04-31T00:00:00Z", "2026-03-01T24:00:00Z", "2026-03-01T10:60:00Z",
        "2026-03-01T10:20:61Z", "2026-03-01T10:20:30.Z", "2026-03-01T10:20:30+0100",
        "2026-03-01T10:20:30+24:00", "2026-03-01T10:20:30Z ", "26-03-01T10:20:30Z",
        "+2026-03-01T10:20:30Z", "2026-3-01T10:20:30Z"}) {
    EXPECT_FALSE(parse_rfc3339(text).ok()) << text;
  }
}

}  // namespace
}  // namespace tarnwell::updater
