/*
 * Turns platform window and monitor values into ordered JSON answers, and locates points on
 * monitors. monitor_json builds on position_json and size_json, and monitor_at compares in 64
 * bits.
 */
#include "framework/commands/window/window_values.h"

#include <cmath>
#include <limits>

namespace tarnwell::commands::window {

Json position_json(platform::PhysicalPosition position) {
  Json out = Json::object();
  out["x"] = position.x;
  out["y"] = position.y;
  return out;
}

Json size_json(platform::PhysicalSize size) {
  Json out = Json::object();
  out["width"] = size.width;
  out["height"] = size.height;
  return out;
}

Json monitor_json(const platform::MonitorInfo& monitor) {
  Json work_area = Json::object();
  work_area["position"] = position_json(monitor.work_area_position);
  work_area["size"] = size_json(monitor.work_area_size);
  Json out = Json::object();
  out["name"] = monitor.name ? Json(*monitor.name) : Json(nullptr);
  out["size"] = size_json(monitor.size);
  out["position"] = position_json(monitor.position);
  out["workArea"] = std::move(work_area);
  out["scaleFactor"] = finite_or_null(monitor.scale_factor);
  return out;
}

// NaN and the infinities become null, because JSON numbers cannot hold them.
Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Bounds are checked before the cast, since converting an out-of-range double to int32 is
// undefined. Example: 1920.9 becomes 1920, -3.7 becomes -3, 3e9 becomes 2147483647 and NaN becomes
// 0.
std::int32_t screen_coordinate(double value) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(Limits::max())) return Limits::max();
  if (value <= static_cast<double>(Limits::min())) return Limits::min();
  return static_cast<std::int32_t>(std::trunc(value));
}

std::optional<platform::MonitorInfo> monitor_at(const std::vector<platform::MonitorInfo>& monitors,
                                                platform::PhysicalPosition point) {
  // 64 bits: a monitor's right edge may lie past the 32-bit range.
  const std::int64_t x = point.x;
  const std::int64_t y = point.y;
  for (const platform::MonitorInfo& monitor : monitors) {
    const std::int64_t left = monitor.position.x;
    const std::int64_t top = monitor.position.y;
    // The area is half-open: a monitor at x 0 that is 1920 wide holds 1919 but not 1920, so
    // side-by-side monitors never both claim a shared edge. If monitors overlap, the first in the
    // list wins.
    if (x >= left && x < left + monitor.size.width && y >= top && y < top + monitor.size.height) {
      return monitor;
    }
  }
  return std::nullopt;
}

}  // namespace tarnwell::commands::window
