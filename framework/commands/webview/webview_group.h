// The "webview" group: the application's web views and a web view's place in its window. Its other
// commands are not built on this system (admission refuses them before any group sees them).
#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::commands::webview {

std::unique_ptr<Plugin> make_group();

}  // namespace tarnwell::commands::webview
