// A core group of which only the page scripts exist so far: it adds them to every page and
// answers no command ("Command {} not found").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/plugin.h"

namespace tarnwell::commands {

std::unique_ptr<Plugin> make_page_script_group(std::string name, std::vector<std::string> scripts);

}  // namespace tarnwell::commands
