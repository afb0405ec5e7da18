// Monitors and the pointer as GDK reports them, turned into physical pixels of the virtual screen.
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "framework/platform/platform.h"

namespace tarnwell::platform::gtk {

MonitorInfo monitor_info(GdkMonitor* monitor);
std::vector<MonitorInfo> display_monitors();
std::optional<CursorPosition> pointer_position();

}  // namespace tarnwell::platform::gtk
