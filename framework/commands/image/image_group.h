// The "image" group: images held for the page in the calling web view's resource table.
#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::commands::image {

std::unique_ptr<Plugin> make_group();

}  // namespace tarnwell::commands::image
