// The "path" group: path arithmetic and the user's folders, by the rules of this system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/plugin.h"

namespace tarnwell::commands::path {

// `page_scripts`: the group's scripts for every page (`plugins.path`).
std::unique_ptr<Plugin> make_group(std::vector<std::string> page_scripts);

}  // namespace tarnwell::commands::path
