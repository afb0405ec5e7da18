// The shape of the generated configuration constants (see generate_context.py).
#pragma once

#include <string_view>

#include "framework/core/window_settings.h"

namespace tarnwell::config {

enum class WindowUrlKind { kNone, kAppPath, kWebAddress };

struct WindowSource {
  WindowUrlKind url_kind;
  std::string_view url;                   // parsed when the context is built
  void (*apply)(WindowSettings& window);  // sets every other configured setting
};

}  // namespace tarnwell::config
