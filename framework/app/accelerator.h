// Keyboard accelerators of menu items, written as text: modifiers and one key joined by "+"
// ("Ctrl+Shift+Q", "CmdOrCtrl+N", "Alt+F4"), names read without regard to case.
#pragma once

#include <string_view>

#include "framework/core/result.h"
#include "framework/platform/tray.h"

namespace tarnwell {

// The chord `text` names. The error says what could not be read.
Result<platform::KeyChord> parse_accelerator(std::string_view text);

}  // namespace tarnwell
