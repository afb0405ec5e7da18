/*
 * Handles the pages' event commands. handle_call claims the four names listen, unlisten, emit and
 * emit_to, and hands a copy of the call to a task on the global AsyncRuntime. That task validates
 * the arguments and forwards them to the page bridge's event hub. The group keeps only a weak
 * reference to the app state, taken in initialize, so a task that runs after the application is
 * gone answers with a failure and does not touch the state. Each early failure in run answers
 * through the same copied responder.
 */
#include "framework/commands/event/event_group.h"

#include <cstdint>
#include <optional>
#include <string>

#include "framework/app/app.h"
#include "framework/bridge/event_hub.h"
#include "framework/bridge/event_target.h"
#include "framework/commands/args.h"
#include "framework/core/async_runtime.h"
#include "framework/page/page_scripts.h"

namespace tarnwell::commands::event {
namespace {

using nlohmann::json;

// Yields the required "event" text. When is_valid_event_name rejects it, the result becomes an
// argument error with kEventNameReason; a missing or mistyped value passes required()'s error
// through unchanged.
Result<std::string> event_name(const CommandArgs& args) {
  Result<std::string> name = args.required<std::string>("event");
  if (name && !bridge::is_valid_event_name(*name)) {
    return args.invalid("event", bridge::kEventNameReason);
  }
  return name;
}

// Reads "target" as raw JSON first, so a missing key keeps required()'s own error. A parse failure
// is then reworded as an argument error on "target" that carries the parser's message.
Result<bridge::EventTarget> event_target(const CommandArgs& args) {
  Result<json> value = args.required<json>("target");
  if (!value) return value.error();
  Result<bridge::EventTarget> target = bridge::parse_event_target(*value);
  if (!target) return args.invalid("target", target.error().message);
  return target;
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
    // Both the call and the weak app pointer are captured by copy, so the task does not rely on
    // this group or the caller's Invoke. Returning true claims the command even though the answer
    // only comes later from the task.
    AsyncRuntime::global().spawn([app = app_, call = call]() mutable { run(app, call); });
    return true;
  }

 private:
  static void run(const std::weak_ptr<AppState>& app, Invoke& call) {
    // If the app state was released before the task ran, lock yields null and the call fails
    // without reaching the bridge.
    std::shared_ptr<AppState> state = app.lock();
    if (state == nullptr) {
      call.respond(InvokeReply::failure("the application is gone"));
      return;
    }
    bridge::PageBridge& page_bridge = state->page_bridge();
    // The responder is copied out so the callbacks handed to the event hub can still answer after
    // run has returned.
    InvokeResponder respond = call.respond;
    auto answer_status = [respond](const Status& status) {
      respond(status ? InvokeReply::success(json(nullptr))
                     : InvokeReply::failure(status.error().message));
    };
    const CommandArgs args(call);
    // The name is checked first for all four commands, so a bad name fails before any
    // command-specific argument is read.
    auto name = event_name(args);
    if (!name) return respond(InvokeReply::failure(name.error().message));

    if (call.command == "listen") {
      auto target = event_target(args);
      if (!target) return respond(InvokeReply::failure(target.error().message));
      auto handler = args.required<std::uint32_t>("handler");
      if (!handler) return respond(InvokeReply::failure(handler.error().message));
      // Listening needs the calling web view's link. The hub's callback answers with the new
      // listener id as a JSON number, or with its error message.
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
      auto id = args.required<std::uint64_t>("eventId");
      if (!id) return respond(InvokeReply::failure(id.error().message));
      // unlisten returns nothing, so the call answers success with null whatever the hub does with
      // the id.
      page_bridge.events().unlisten(call.webview_label, *name, *id);
      respond(InvokeReply::success(json(nullptr)));
    } else {
      std::optional<bridge::EventTarget> target;
      if (call.command == "emit_to") {
        auto read = event_target(args);
        if (!read) return respond(InvokeReply::failure(read.error().message));
        target = *read;
      }
      auto payload = args.optional<json>("payload");
      if (!payload) return respond(InvokeReply::failure(payload.error().message));
      // A plain emit has no target, so a default EventTarget is used. For each listener,
      // emitted_target_reaches decides whether that listener receives the event, and a missing
      // payload is sent as JSON null.
      const bridge::EventTarget emitted = target.value_or(bridge::EventTarget{});
      page_bridge.events().emit(
          *name, payload->value_or(json(nullptr)),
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
