// Desktop notifications through libnotify (org.freedesktop.Notifications on the session bus).
#pragma once

#include <memory>

#include "framework/platform/notifications.h"

namespace tarnwell::platform::gtk {

std::unique_ptr<NotificationBackend> create_libnotify_backend();

}  // namespace tarnwell::platform::gtk
