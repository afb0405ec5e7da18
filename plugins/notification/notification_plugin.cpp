/*
 * Serves the page's notification commands. handle_call picks a command body by name and runs it on
 * the AsyncRuntime with a strong reference taken from the weak application state, then answers
 * through the call's respond callback. notify reads the options, builds a toast and queues it, so
 * the reply comes before the desktop shows anything. The plugin also adds the embedded page script
 * with its placeholder set to true.
 */
#include "plugins/notification/notification_plugin.h"

#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/commands/args.h"
#include "framework/core/async_runtime.h"
#include "framework/page/embedded.h"
#include "framework/page/page_scripts.h"
#include "plugins/notification/notification_request.h"
#include "plugins/notification/toast_queue.h"

TARNWELL_EMBEDDED_TEXT(plugin_notification_js)

namespace tarnwell::notification {

namespace {

using CommandBody = Result<nlohmann::json> (*)(const AppHandle& app, const Invoke& call);

// Permission is never withheld: this query answers true and request_permission answers "granted"
// without consulting the desktop.
Result<nlohmann::json> is_permission_granted(const AppHandle& /*app*/, const Invoke& /*call*/) {
  return nlohmann::json(true);
}

Result<nlohmann::json> request_permission(const AppHandle& /*app*/, const Invoke& /*call*/) {
  return nlohmann::json("granted");
}

Result<nlohmann::json> notify(const AppHandle& app, const Invoke& call) {
  commands::CommandArgs args(call);
  Result<nlohmann::json> options = args.required<nlohmann::json>("options");
  if (!options) return options.error();
  Result<NotificationRequest> request = read_notification_request(*options);
  // A malformed options value is reported as an invalid "options" argument carrying the reader's
  // reason, e.g. member "id": expected a 32-bit integer, found string.
  if (!request) return args.invalid("options", request.error().message);
  // Only a failure to queue, which happens when the executable's path is unknown, reaches the
  // page; failures while showing the toast are dropped later.
  if (Status queued = show_notification(app, *request); !queued) return queued.error();
  return nlohmann::json(nullptr);
}

// The only commands answered here; every other name, granted or not, is not found.
CommandBody recognised(const std::string& command) {
  if (command == "is_permission_granted") return is_permission_granted;
  if (command == "request_permission") return request_permission;
  if (command == "notify") return notify;
  return nullptr;
}

class NotificationPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "notification"; }

  Status initialize(AppHandle& app, const nlohmann::json* /*config*/) override {
    app_ = app.weak_state();
    return {};
  }

  std::vector<std::string> page_scripts() const override { return {notification_page_script()}; }

  bool handle_call(Invoke& call) override {
    CommandBody body = recognised(call.command);
    // Returning false reports the command as not handled by this plugin, including manifest
    // commands such as cancel or show.
    if (body == nullptr) return false;
    // The call is moved into the task, so it must not be used here afterwards; the task holds only
    // a weak reference, and a task that runs after the application is gone does nothing and sends
    // no reply.
    AsyncRuntime::global().spawn([weak_app = app_, body, call = std::move(call)] {
      auto state = weak_app.lock();
      if (!state) return;
      Result<nlohmann::json> answer = body(AppHandle(state), call);
      // A call without a respond callback still runs its command; only the answer is dropped.
      if (!call.respond) return;
      call.respond(answer ? InvokeReply::success(std::move(answer).value())
                          : InvokeReply::failure(answer.error().message));
    });
    return true;
  }

 private:
  // Weak: the application owns its plugins.
  std::weak_ptr<AppState> app_;
};

}  // namespace

std::string notification_page_script() {
  // The load step never asks the native side whether permission is granted.
  return page::replace_all(std::string(embedded::plugin_notification_js),
                           "__TEMPLATE_windows_placeholder__", "true");
}

std::unique_ptr<Plugin> make_plugin() { return std::make_unique<NotificationPlugin>(); }

}  // namespace tarnwell::notification
