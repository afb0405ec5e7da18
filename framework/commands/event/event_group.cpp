#include "framework/commands/event/event_group.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "framework/app/app.h"
#include "framework/bridge/event_hub.h"
#include "framework/bridge/event_target.h"
#include "framework/core/async_runtime.h"
#include "framework/page/page_scripts.h"

namespace tarnwell::commands::event {
namespace {

using nlohmann::json;

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// Reads one named argument of a call: null when it is absent and optional.
// All argument reading of the group goes through here, so the shared reader can take its place.
Result<json> argument(const Invoke& call, std::string_view key, bool required) {
  const std::string name(key);
  const auto* body = std::get_if<json>(&call.body);
  if (body == nullptr) {
    return fail(invalid_args(key, call.command,
                             "command " + call.command + " expected a value for key " + name +
                                 " but the IPC call used a bytes payload"));
  }
  if (body->is_object()) {
    if (auto found = body->find(name); found != body->end()) return *found;
  }
  if (required) {
    return fail(invalid_args(key, call.command,
                             "command " + call.command + " missing required key " + name));
  }
  return json(nullptr);
}

Result<std::string> event_name(const Invoke& call) {
  auto value = argument(call, "event", true);
  if (!value) return value.error();
  if (!value->is_string()) {
    return fail(invalid_args("event", call.command, "invalid type: expected a string"));
  }
  std::string name = value->get<std::string>();
  if (!bridge::is_valid_event_name(name)) {
    return fail(invalid_args("event", call.command, bridge::kEventNameReason));
  }
  return name;
}

Result<bridge::EventTarget> event_target(const Invoke& call) {
  auto value = argument(call, "target", true);
  if (!value) return value.error();
  auto target = bridge::parse_event_target(*value);
  if (!target) return fail(invalid_args("target", call.command, target.error().message));
  return target;
}

template <class Number>
Result<Number> whole_number(const Invoke& call, std::string_view key) {
  auto value = argument(call, key, true);
  if (!value) return value.error();
  if (!value->is_number_unsigned() ||
      value->get<std::uint64_t>() > std::numeric_limits<Number>::max()) {
    return fail(invalid_args(key, call.command, "invalid type: expected an unsigned integer"));
  }
  return value->get<Number>();
}

class EventGroup final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }

  Status initialize(AppHandle& app, const nlohmann::json*) override {
    app_ = app.weak_state();
    return {};
  }

  std::vector<std::string> page_scripts() const override {
    return {std::string(page::event_internals_script())};
  }

  bool handle_call(Invoke& call) override {
    if (call.command != "listen" && call.command != "unlisten" && call.command != "emit" &&
        call.command != "emit_to") {
      return false;
    }
    AsyncRuntime::global().spawn([app = app_, call = call]() mutable { run(app, call); });
    return true;
  }

 private:
  static void run(const std::weak_ptr<AppState>& app, Invoke& call) {
    std::shared_ptr<AppState> state = app.lock();
    if (state == nullptr) {
      call.respond(InvokeReply::failure("the application is gone"));
      return;
    }
    bridge::PageBridge& page_bridge = state->page_bridge();
    InvokeResponder respond = call.respond;
    auto answer_status = [respond](const Status& status) {
      respond(status ? InvokeReply::success(json(nullptr))
                     : InvokeReply::failure(status.error().message));
    };
    auto name = event_name(call);
    if (!name) return respond(InvokeReply::failure(name.error().message));

    if (call.command == "listen") {
      auto target = event_target(call);
      if (!target) return respond(InvokeReply::failure(target.error().message));
      auto handler = whole_number<std::uint32_t>(call, "handler");
      if (!handler) return respond(InvokeReply::failure(handler.error().message));
      std::shared_ptr<bridge::WebViewLink> webview = page_bridge.webview(call.webview_label);
      if (webview == nullptr) {
        return respond(InvokeReply::failure("failed to acquire webview reference"));
      }
      page_bridge.events().listen(webview, *name, *target, *handler,
                                  [respond](Result<std::uint64_t> id) {
                                    respond(id ? InvokeReply::success(json(*id))
                                               : InvokeReply::failure(id.error().message));
                                  });
    } else if (call.command == "unlisten") {
      auto id = whole_number<std::uint64_t>(call, "eventId");
      if (!id) return respond(InvokeReply::failure(id.error().message));
      page_bridge.events().unlisten(call.webview_label, *name, *id);
      respond(InvokeReply::success(json(nullptr)));
    } else {
      std::optional<bridge::EventTarget> target;
      if (call.command == "emit_to") {
        auto read = event_target(call);
        if (!read) return respond(InvokeReply::failure(read.error().message));
        target = *read;
      }
      auto payload = argument(call, "payload", false);
      if (!payload) return respond(InvokeReply::failure(payload.error().message));
      const bridge::EventTarget emitted = target.value_or(bridge::EventTarget{});
      page_bridge.events().emit(
          *name, *payload,
          [emitted](const bridge::EventTarget& listener) {
            return bridge::emitted_target_reaches(emitted, listener);
          },
          answer_status);
    }
  }

  std::weak_ptr<AppState> app_;
};

}  // namespace

std::unique_ptr<Plugin> make_event_group() { return std::make_unique<EventGroup>(); }

}  // namespace tarnwell::commands::event
