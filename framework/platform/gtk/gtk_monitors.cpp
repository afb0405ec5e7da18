/*
 * Turns what GDK reports about monitors and the pointer into the platform layer's types in
 * physical pixels, multiplying each GDK coordinate by the integer scale factor that applies to it.
 * monitor_info converts one monitor, and display_monitors collects every monitor of the default
 * display in GDK's index order. pointer_position reads the pointer of the default seat. With no
 * default display, display_monitors gives an empty list and pointer_position gives no position.
 */
#include "framework/platform/gtk/gtk_monitors.h"

#include <algorithm>

namespace tarnwell::platform::gtk {
namespace {

// GDK works in application pixels; the pages get physical ones.
PhysicalPosition physical_position(const GdkRectangle& area, int scale) {
  return {area.x * scale, area.y * scale};
}

// A negative width or height becomes 0 before scaling, so the unsigned cast cannot wrap: an 800 by
// 600 area at scale 2 gives 1600 by 1200.
PhysicalSize physical_size(const GdkRectangle& area, int scale) {
  return {static_cast<std::uint32_t>(std::max(area.width, 0) * scale),
          static_cast<std::uint32_t>(std::max(area.height, 0) * scale)};
}

}  // namespace

MonitorInfo monitor_info(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle work_area{};
  gdk_monitor_get_workarea(monitor, &work_area);
  MonitorInfo info;
  // A monitor with no model string keeps the default name.
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  info.position = physical_position(geometry, scale);
  info.size = physical_size(geometry, scale);
  info.work_area_position = physical_position(work_area, scale);
  info.work_area_size = physical_size(work_area, scale);
  info.scale_factor = scale;
  return info;
}

std::vector<MonitorInfo> display_monitors() {
  std::vector<MonitorInfo> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      monitors.push_back(monitor_info(monitor));
    }
  }
  return monitors;
}

std::optional<CursorPosition> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  GdkScreen* screen = nullptr;
  double x = 0;
  double y = 0;
  gdk_device_get_position_double(pointer, &screen, &x, &y);
  if (screen == nullptr) return std::nullopt;
  // The position comes in the screen's application pixels, and the root window's scale turns it
  // into physical ones: (100.5, 40) at scale 2 gives (201, 80).
  const int scale = gdk_window_get_scale_factor(gdk_screen_get_root_window(screen));
  return CursorPosition{x * scale, y * scale};
}

}  // namespace tarnwell::platform::gtk
