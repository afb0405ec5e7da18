#include "framework/platform/crash_reloads.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwell::platform {
namespace {

using std::chrono::seconds;

TEST(CrashReloads, GivesUpAfterThreeWithinAMinuteAndAllowsAgainOnceTheyAreOld) {
  struct Crash {
    int at_second;
    bool reloaded;
  };
  const std::vector<Crash> crashes = {
      {0, true},    {1, true},   {2, true},  // a page that dies at every load
      {3, false},   {30, false},             // given up: not reloaded, and not counted
      {60, true},                            // the first reload is a minute old
      {61, true},   {62, true},              // the window holds 60, 61, 62
      {119, false}, {120, true},             // 60 has left the window at 120
  };
  CrashReloads reloads;
  const CrashReloads::Clock::time_point start{};
  for (const Crash& crash : crashes) {
    EXPECT_EQ(reloads.allow_reload(start + seconds(crash.at_second)), crash.reloaded)
        << "crash at " << crash.at_second << " s";
  }
}

TEST(CrashReloads, SpreadOutCrashesAreAlwaysReloaded) {
  CrashReloads reloads;
  const CrashReloads::Clock::time_point start{};
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(reloads.allow_reload(start + seconds(21 * i)));
}

}  // namespace
}  // namespace tarnwell::platform
