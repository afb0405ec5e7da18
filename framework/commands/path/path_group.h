// The "path" group: path arithmetic and the user's folders, by the rules of this system.
#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::commands::path {

std::unique_ptr<Plugin> make_group();

}  // namespace tarnwell::commands::path
