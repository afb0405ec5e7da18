// What the command group and plugin tests share: an application on the fake platform, and calls
// from the main window's web view read as the page would read their replies.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "framework/app/app.h"
#include "framework/commands/core_groups.h"
#include "framework/core/package_details.h"
#include "framework/core/semver.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell::testing {

// An application of `context` with the core groups, on a fake platform sharing `platform`.
inline Result<App> build_with_core_groups(std::shared_ptr<FakePlatform::State> platform,
                                          ApplicationContext context,
                                          commands::CoreGroupOptions options = {}) {
  Builder builder(std::make_unique<FakePlatform>(std::move(platform)));
  builder.core_groups(commands::make_core_groups(std::move(options)));
  return builder.build(std::move(context));
}

// An application of the window "main" with the one `plugin`, on a fake platform sharing
// `platform`, carrying the program's name and a version.
inline Result<App> build_with_plugin(std::shared_ptr<FakePlatform::State> platform,
                                     std::unique_ptr<Plugin> plugin) {
  Builder builder(std::make_unique<FakePlatform>(std::move(platform)));
  builder.plugin(std::move(plugin));
  ApplicationContext context = context_with_main_window();
  context.package_details = make_package_details("Tarnwell", *parse_semver("0.1.0"));
  return builder.build(std::move(context));
}

// A call of `group`'s `command` from the "main" web view of the "main" window, still to be
// given its responder.
inline Invoke call_from_main(const std::string& group, const std::string& command,
                             InvokeBody body) {
  Invoke invoke;
  invoke.plugin = group;
  invoke.command = command;
  invoke.body = std::move(body);
  invoke.window_label = "main";
  invoke.webview_label = "main";
  return invoke;
}

// The reply's value (written JSON read back), or {"error": <the error>}.
inline nlohmann::json reply_value(const InvokeReply& reply) {
  if (const auto* written = std::get_if<JsonText>(&reply.payload)) {
    return nlohmann::json::parse(written->text);
  }
  const auto& payload = std::get<nlohmann::json>(reply.payload);
  return reply.ok ? payload : nlohmann::json{{"error", payload}};
}

}  // namespace tarnwell::testing
