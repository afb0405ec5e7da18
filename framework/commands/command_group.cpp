/*
 * Runs CommandGroup calls. It looks the command up in the table, regains the application through
 * the weak pointer, and runs the handler with the parsed arguments. The handler's result becomes a
 * success or failure reply.
 */
#include "framework/commands/command_group.h"

namespace tarnwell::commands {

Result<ResourceTable*> calling_webview_resources(const CommandCall& call) {
  auto window = call.app.get_webview_window(call.call.webview_label);
  // A web view whose window is gone yields this error instead of a table.
  if (!window) return fail("webview not found");
  return &window->webview_resources();
}

Status CommandGroup::initialize(AppHandle& app, const nlohmann::json* /*config*/) {
  app_ = app.weak_state();
  return {};
}

bool CommandGroup::handle_call(Invoke& call) {
  auto command = commands_.find(call.command);
  if (command == commands_.end()) return false;
  auto state = app_.lock();
  // Once the application is gone, the call is treated as not handled, the same as an unknown
  // command.
  if (!state) return false;
  AppHandle app(state);
  CommandArgs args(call);
  Result<nlohmann::json> answer = command->second(CommandCall{app, call, args});
  // A call without respond still counts as handled: the handler has run, and its answer is
  // dropped.
  if (!call.respond) return true;
  if (answer) {
    call.respond(InvokeReply::success(std::move(answer).value()));
  } else {
    call.respond(InvokeReply::failure(answer.error().message));
  }
  return true;
}

}  // namespace tarnwell::commands
