// The programs a page may name to open an address with.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell::shell {

// The program to start for the name a page sent, compared after Unicode lower-casing: "FireFox"
// gives "firefox", "Google Chrome" gives "google-chrome". Any other name fails with
// "unknown program " + the name as sent.
Result<std::string> parse_program_name(std::string_view name);

}  // namespace tarnwell::shell
