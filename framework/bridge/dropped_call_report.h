// The standard-error line for a dropped page call, rate-limited: a page can drop calls as fast as
// it can send them, and must not fill the log.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tarnwell::bridge {

// A token bucket: `burst` lines at once, then one more per `interval`.
class LineRateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  LineRateLimit(std::size_t burst, Clock::duration interval);

  // Whether a line may be written at `now`; when it may, how many were held back before it.
  std::optional<std::uint64_t> allow(Clock::time_point now);

 private:
  const std::size_t burst_;
  const Clock::duration interval_;
  std::mutex mutex_;
  std::size_t tokens_;
  std::optional<Clock::time_point> refilled_;
  std::uint64_t held_back_ = 0;
};

// "tarnwell: dropped a page call that carried a wrong call key", and after lines held back
// " (N more not reported)".
std::string dropped_call_line(std::uint64_t held_back);

// Writes the line to standard error when the process-wide limit lets it through. Any thread.
void report_dropped_call();

}  // namespace tarnwell::bridge
