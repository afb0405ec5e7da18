// How often a page whose web process ended is loaded again: a page that kills its web process at
// every load would otherwise be reloaded for ever, each time starting a new process.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace tarnwell::platform {

class CrashReloads {
 public:
  using Clock = std::chrono::steady_clock;

  // At most kLimit reloads within any kWindow.
  static constexpr std::size_t kLimit = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // Whether the page may be reloaded after its web process ended at `now`; counts the reload.
  bool allow_reload(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;  // the reloads of the last window, oldest first
};

}  // namespace tarnwell::platform
