// The calling thread's name as the operating system keeps it. It lives in core, below the platform
// layer, because a panic's report names its thread.
#pragma once

#include <string>

namespace tarnwell {

// "<unnamed>" when the name cannot be read.
std::string current_thread_name();

// The system keeps at most 15 bytes of `name`.
void name_current_thread(const char* name);

}  // namespace tarnwell
