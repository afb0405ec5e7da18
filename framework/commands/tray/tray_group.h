// The "tray" group: tray icons of the application, the shell's own included, found in the
// application's resource table and tray list. A page-made icon sends its clicks through the page
// channel the page handed over.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/core/plugin.h"
#include "framework/platform/tray.h"

namespace tarnwell::commands::tray {

// The message a click on the icon `id` sends to its page. The notification area reports neither
// the icon's rectangle nor the button's state: the rectangle is empty, at the click, and the
// state is "Up" (hosts report a click once the button is released).
nlohmann::json tray_event_message(const std::string& id, const platform::TrayClick& click);

std::unique_ptr<Plugin> make_group();

}  // namespace tarnwell::commands::tray
