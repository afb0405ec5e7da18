/*
 * A token bucket limits how often the dropped-call line reaches standard error;
 * report_dropped_call shares one bucket across the process and folds the count of suppressed lines
 * into the next line it prints.
 */
#include "framework/bridge/dropped_call_report.h"

#include <algorithm>
#include <cstdio>

namespace tarnwell::bridge {

LineRateLimit::LineRateLimit(std::size_t burst, Clock::duration interval)
    : burst_(burst), interval_(interval), tokens_(burst) {}

std::optional<std::uint64_t> LineRateLimit::allow(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!refilled_) refilled_ = now;
  // Only whole intervals earn tokens, and the refill point moves by exactly those, so a remainder
  // carries over: with 10 s intervals, 25 s earns 2 tokens and moves the point 20 s.
  const auto earned = static_cast<std::size_t>((now - *refilled_) / interval_);
  if (earned > 0) {
    tokens_ = std::min(burst_, tokens_ + earned);
    *refilled_ += interval_ * static_cast<Clock::rep>(earned);
  }
  if (tokens_ == 0) {
    ++held_back_;
    return std::nullopt;
  }
  --tokens_;
  const std::uint64_t held_back = held_back_;
  held_back_ = 0;
  return held_back;
}

std::string dropped_call_line(std::uint64_t held_back) {
  std::string line = "tarnwell: dropped a page call that carried a wrong call key";
  if (held_back > 0) {
    line += " (" + std::to_string(held_back) + " more not reported)";
  }
  return line + "\n";
}

void report_dropped_call() {
  static LineRateLimit limit(10, std::chrono::seconds(10));
  if (auto held_back = limit.allow(LineRateLimit::Clock::now())) {
    std::fputs(dropped_call_line(*held_back).c_str(), stderr);
  }
}

}  // namespace tarnwell::bridge
