// The "resources" group: releases an object held for the page.
#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::commands::resources {

std::unique_ptr<Plugin> make_group();

}  // namespace tarnwell::commands::resources
