// The menu command group ("menu"): pages build menus and items, show them as a window's menu bar
// or as pop-ups, and hear of chosen items through the channels they gave.
#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::commands::menu {

std::unique_ptr<Plugin> make_group();

}  // namespace tarnwell::commands::menu
