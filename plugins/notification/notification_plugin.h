#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::notification {

std::unique_ptr<Plugin> make_plugin();

}  // namespace tarnwell::notification
