// The desktop opener on GIO: the default handlers of the user's mimeapps.list and the file
// manager's org.freedesktop.FileManager1 interface on the session bus.
#pragma once

#include <memory>

#include "framework/platform/desktop_opener.h"

namespace tarnwell::platform::gtk {

std::unique_ptr<DesktopOpener> create_gio_opener();

}  // namespace tarnwell::platform::gtk
