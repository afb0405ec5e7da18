// Application contexts for tests of the application layer on the fake platform.
#pragma once

#include <string>
#include <vector>

#include "framework/app/context.h"

namespace tarnwell::testing {

// A context holding one default window per label, in order.
inline ApplicationContext context_with_windows(const std::vector<std::string>& labels) {
  ApplicationContext context;
  context.configuration.identifier = "io.tarnwell.app";
  for (const std::string& label : labels) {
    WindowSettings settings;
    settings.label = label;
    context.configuration.app.windows.push_back(settings);
  }
  return context;
}

// A context holding the window "main", titled as the program's.
inline ApplicationContext context_with_main_window() {
  ApplicationContext context = context_with_windows({"main"});
  context.configuration.app.windows.front().title = "Tarnwell";
  return context;
}

}  // namespace tarnwell::testing
