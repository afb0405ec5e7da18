// The global scripts: the global API object `window.__TARNWELL__` and the plugins' namespaces on
// it. Every page's main frame gets them last among the set-up scripts, in table order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarnwell::page {

struct GlobalApiScript {
  std::string_view name;
  std::string_view text;  // UTF-8
  std::size_t bytes;      // measured when the text was built
};

// 0: the bundle (the global API object and its twelve namespaces); 1 to 5: the namespaces
// autostart, notification, process, shell and updater, each only where the bundle ran.
using GlobalApiScripts = std::array<GlobalApiScript, 6>;

const GlobalApiScripts& global_api_scripts();

}  // namespace tarnwell::page
