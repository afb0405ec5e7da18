// The shell plugin: its command group answers "open" (the open rule, then the desktop's default
// handler or a named program), and it puts the link opening script into every page.
#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::shell {

std::unique_ptr<Plugin> make_plugin();

}  // namespace tarnwell::shell
