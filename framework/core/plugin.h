// Plugins and core command groups share one shape: a name, an initialisation with the plugin's
// section of the configuration, lifecycle events, and the commands they answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/invoke.h"
#include "framework/core/result.h"

namespace tarnwell {

class AppHandle;
struct RunEvent;

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual std::string_view name() const = 0;

  // Called once during the application build with the plugin's configuration section, or null
  // when the configuration has none. An error fails the build.
  virtual Status initialize(AppHandle& app, const nlohmann::json* config) = 0;

  // Scripts this plugin adds to every page, run at document creation.
  virtual std::vector<std::string> page_scripts() const { return {}; }

  // Lifecycle events of the application (ready, exit requested, exit).
  virtual void on_event(AppHandle& /*app*/, const RunEvent& /*event*/) {}

  // Handles an admitted call. Returns false when the plugin has no such command; the caller then
  // answers "Command {} not found".
  virtual bool handle_call(Invoke& /*call*/) { return false; }
};

}  // namespace tarnwell
