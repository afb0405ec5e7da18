#include "framework/commands/webview/webview_group.h"

#include <optional>
#include <string>

#include "framework/commands/command_group.h"

namespace tarnwell::commands::webview {

namespace {

using nlohmann::json;

Result<json> get_all_webviews_command(const CommandCall& c) {
  json entries = json::array();
  for (const std::shared_ptr<Window>& window : c.app.windows()) {
    for (const std::string& label : window->webview_labels()) {
      entries.push_back({{"windowLabel", window->label()}, {"label", label}});
    }
  }
  return entries;
}

// The bounds of the web view "label" names; absent or empty: the calling web view.
Result<platform::PhysicalRect> webview_bounds(const CommandCall& c) {
  Result<std::optional<std::string>> label = c.args.optional<std::string>("label");
  if (!label) return label.error();
  const std::string& wanted = label->value_or("").empty() ? c.call.webview_label : **label;
  std::shared_ptr<Window> window = c.app.get_webview_window(wanted);
  if (!window) return fail("webview not found");
  return window->webview_bounds();
}

Result<json> webview_position_command(const CommandCall& c) {
  Result<platform::PhysicalRect> bounds = webview_bounds(c);
  if (!bounds) return bounds.error();
  return json{{"x", bounds->x}, {"y", bounds->y}};
}

Result<json> webview_size_command(const CommandCall& c) {
  Result<platform::PhysicalRect> bounds = webview_bounds(c);
  if (!bounds) return bounds.error();
  return json{{"width", bounds->width}, {"height", bounds->height}};
}

}  // namespace

std::unique_ptr<Plugin> make_group() {
  CommandTable commands{
      {"get_all_webviews", get_all_webviews_command},
      {"webview_position", webview_position_command},
      {"webview_size", webview_size_command},
  };
  return std::make_unique<CommandGroup>("webview", std::move(commands));
}

}  // namespace tarnwell::commands::webview
