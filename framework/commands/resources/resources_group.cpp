#include "framework/commands/resources/resources_group.h"

#include "framework/commands/command_group.h"

namespace tarnwell::commands::resources {

namespace {

// Tries the calling web view's table, its window's, then the application's. Each table takes
// its own lock in turn, and the object is released after that lock is let go.
Result<nlohmann::json> close_command(const CommandCall& c) {
  Result<ResourceId> rid = c.args.required<ResourceId>("rid");
  if (!rid) return rid.error();
  auto window = c.app.get_webview_window(c.call.webview_label);
  if (window) {
    if (window->webview_resources().take(*rid)) return nlohmann::json(nullptr);
    if (window->resources().take(*rid)) return nlohmann::json(nullptr);
  }
  if (c.app.state().resources().take(*rid)) return nlohmann::json(nullptr);
  return fail("The resource id " + std::to_string(*rid) + " is invalid.");
}

}  // namespace

std::unique_ptr<Plugin> make_group() {
  return std::make_unique<CommandGroup>("resources", CommandTable{{"close", close_command}});
}

}  // namespace tarnwell::commands::resources
