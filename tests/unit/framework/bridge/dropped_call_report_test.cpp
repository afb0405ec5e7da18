// The dropped-call line is let through in a burst, then at a steady rate, and says how many lines
// it held back.
#include <gtest/gtest.h>

#include "framework/bridge/dropped_call_report.h"

namespace tarnwell::bridge {
namespace {

using std::chrono::seconds;

TEST(LineRateLimit, LetsABurstThroughThenOneLinePerInterval) {
  LineRateLimit limit(3, seconds(10));
  const LineRateLimit::Clock::time_point start{};
  std::vector<std::optional<std::uint64_t>> seen;
  for (int i = 0; i < 1000; ++i) seen.push_back(limit.allow(start + std::chrono::milliseconds(i)));
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto s) { return s.has_value(); }), 3);
  EXPECT_EQ(seen[0], 0u);
  EXPECT_EQ(seen[2], 0u);
  EXPECT_EQ(seen[3], std::nullopt);

  EXPECT_EQ(limit.allow(start + seconds(9)), std::nullopt);
  EXPECT_EQ(limit.allow(start + seconds(10)), 998u);  // the lines held back since the last one
  EXPECT_EQ(limit.allow(start + seconds(11)), std::nullopt);
  // A long quiet spell refills the burst, no more.
  const auto later = start + seconds(3600);
  EXPECT_EQ(limit.allow(later), 1u);
  EXPECT_EQ(limit.allow(later), 0u);
  EXPECT_EQ(limit.allow(later), 0u);
  EXPECT_EQ(limit.allow(later), std::nullopt);
}

TEST(DroppedCallLine, NamesTheHeldBackLines) {
  EXPECT_EQ(dropped_call_line(0), "tarnwell: dropped a page call that carried a wrong call key\n");
  EXPECT_EQ(dropped_call_line(41),
            "tarnwell: dropped a page call that carried a wrong call key (41 more not reported)\n");
}

}  // namespace
}  // namespace tarnwell::bridge
