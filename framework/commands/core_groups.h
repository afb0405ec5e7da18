// The framework's core command groups, registered after the plugins in their fixed order.
#pragma once

#include "framework/app/app.h"

namespace tarnwell::commands {

void register_core_groups(Builder& builder);

}  // namespace tarnwell::commands
