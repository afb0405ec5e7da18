// The menu command group ("menu"): pages build menus and items, show them as a window's menu bar
// or as pop-ups, and hear of chosen items through the channels they gave.
#pragma once

#include <memory>

#include "framework/app/menu.h"
#include "framework/app/resources.h"
#include "framework/core/plugin.h"
#include "framework/core/result.h"

namespace tarnwell::commands::menu {

// The error of a menu or item given where another kind is wanted.
inline constexpr const char* kUnexpectedKind = "unexpected menu item kind";

// The menu or item that `rid` names in a web view's `table` when it is of `kind`; otherwise
// "The resource id <rid> is invalid.".
Result<std::shared_ptr<MenuNode>> lookup_menu_node(const ResourceTable& table, ResourceId rid,
                                                   MenuItemKind kind);

std::unique_ptr<Plugin> make_group();

}  // namespace tarnwell::commands::menu
