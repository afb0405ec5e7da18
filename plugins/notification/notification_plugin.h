// The notification plugin: the page's web Notification interface and the commands behind it.
// Only notify and the two permission queries are answered; permission is always granted.
#pragma once

#include <memory>
#include <string>

#include "framework/core/plugin.h"

namespace tarnwell::notification {

std::unique_ptr<Plugin> make_plugin();

// The page script with its placeholder filled in, as the plugin adds it to every page.
std::string notification_page_script();

}  // namespace tarnwell::notification
