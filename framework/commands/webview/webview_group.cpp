#include "framework/commands/webview/webview_group.h"

#include <optional>
#include <string>

#include "framework/commands/command_group.h"

namespace tarnwell::commands::webview {

namespace {

using nlohmann::json;

// The web-view entries, written out: pages read their keys in the order windowLabel, label,
// which the JSON value type (it sorts keys) cannot keep.
JsonText webview_entries(const AppHandle& app) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const std::shared_ptr<Window>& window : app.windows()) {
    for (const std::string& label : window->webview_labels()) {
      entries.push_back({{"windowLabel", window->label()}, {"label", label}});
    }
  }
  return JsonText{entries.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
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

// The group, which answers "get_all_webviews" with written JSON and the rest from its table.
class WebviewGroup final : public CommandGroup {
 public:
  WebviewGroup()
      : CommandGroup("webview", CommandTable{
                                    {"webview_position", webview_position_command},
                                    {"webview_size", webview_size_command},
                                }) {}

  Status initialize(AppHandle& app, const nlohmann::json* config) override {
    app_ = app.weak_state();
    return CommandGroup::initialize(app, config);
  }

  bool handle_call(Invoke& call) override {
    if (call.command != "get_all_webviews") return CommandGroup::handle_call(call);
    auto state = app_.lock();
    if (!state) return false;
    if (call.respond) call.respond(InvokeReply::success(webview_entries(AppHandle(state))));
    return true;
  }

 private:
  // Weak: the application owns its groups.
  std::weak_ptr<AppState> app_;
};

}  // namespace

std::unique_ptr<Plugin> make_group() { return std::make_unique<WebviewGroup>(); }

}  // namespace tarnwell::commands::webview
