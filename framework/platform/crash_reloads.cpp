/*
 * Keeps reload times for a sliding window; expired ones drop first, and refused reloads aren't
 * recorded.
 */
#include "framework/platform/crash_reloads.h"

namespace tarnwell::platform {

bool CrashReloads::allow_reload(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= kWindow) reloads_.pop_front();
  if (reloads_.size() >= kLimit) return false;
  reloads_.push_back(now);
  return true;
}

}  // namespace tarnwell::platform
