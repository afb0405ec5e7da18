// The window command group ("window"): the pages read the state of their window, its monitors
// and the pointer, and may toggle maximisation. Each command runs as a task on the AsyncRuntime
// that asks the main thread and waits. Commands that steer the window answer only where the
// platform layer has the operation (admission refuses them to every page anyway); the others,
// and "activity_name", "scene_identifier" and "set_badge_label", answer "Command <name> not found".
// The group also carries the drag-region page script.
#pragma once

#include <memory>
#include <string>

#include "framework/core/plugin.h"

namespace tarnwell::commands::window {

std::unique_ptr<Plugin> make_group(std::string drag_region_script);

}  // namespace tarnwell::commands::window
