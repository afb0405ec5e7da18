// Tray icons as StatusNotifierItems on the D-Bus session bus, the notification area of Linux
// desktops: the icon as pixels, a tooltip, and a dbusmenu menu that the desktop shows on a click.
#pragma once

#include <memory>

#include "framework/platform/tray.h"

namespace tarnwell::platform::gtk {

// Main thread only.
std::unique_ptr<TrayBackend> create_sni_tray_backend();

}  // namespace tarnwell::platform::gtk
