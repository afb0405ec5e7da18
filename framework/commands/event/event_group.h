// The event command group ("event"): the pages' listen, unlisten, emit and emit_to. Each command
// runs as a task on the AsyncRuntime and answers when the task ends.
#pragma once

#include <memory>

#include "framework/core/plugin.h"

namespace tarnwell::commands::event {

std::unique_ptr<Plugin> make_event_group();

}  // namespace tarnwell::commands::event
