/*
 * Wires the shell's "open" command into the plugin framework. initialize builds the open rule from
 * the "open" setting once and keeps a weak handle on the application. handle_call claims only
 * "open" and moves each call onto a blocking thread, which reads the arguments, looks up the
 * desktop opener, runs open_with_shell and answers through the call's respond function, when it
 * has one.
 */
#include "plugins/shell/shell_plugin.h"

#include <optional>
#include <utility>

#include "framework/app/app.h"
#include "framework/commands/args.h"
#include "framework/core/async_runtime.h"
#include "framework/page/page_scripts.h"
#include "plugins/shell/open_rule.h"
#include "plugins/shell/open_with_shell.h"
#include "plugins/shell/program_name.h"

namespace tarnwell::shell {

namespace {

// The members "path" and "with", read in that order.
Result<OpenRequest> read_open_request(const commands::CommandArgs& args) {
  // A missing or non-text path stops here before "with" is read, so the page sees the path's error
  // first.
  Result<std::string> path = args.required<std::string>("path");
  if (!path) return path.error();
  Result<std::optional<std::string>> name = args.optional<std::string>("with");
  if (!name) return name.error();
  OpenRequest request{std::move(path).value(), std::nullopt};
  if (*name) {
    Result<std::string> program = parse_program_name(**name);
    // An unknown program is reported as an invalid "with" argument carrying parse_program_name's
    // message.
    if (!program) return args.invalid("with", program.error().message);
    request.program = std::move(program).value();
  }
  return request;
}

class ShellPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }

  Status initialize(AppHandle& app, const nlohmann::json* config) override {
    const nlohmann::json* setting = nullptr;
    // A missing config, or one that is not an object, counts as no "open" setting, which gives the
    // default rule.
    if (config != nullptr && config->is_object()) {
      auto it = config->find("open");
      if (it != config->end()) setting = &*it;
    }
    Result<std::optional<OpenRule>> rule = open_rule_from_setting(setting);
    if (!rule) return rule.error();
    rule_ = std::move(rule).value();
    app_ = app.weak_state();
    return {};
  }

  std::vector<std::string> page_scripts() const override {
    return {std::string(page::link_opening_script())};
  }

  bool handle_call(Invoke& call) override {
    // Returning false leaves every other command to other handlers.
    if (call.command != "open") return false;
    // Opening waits on the desktop (a handler starting, the file manager answering), so it runs
    // on the runtime's blocking threads, and several opens can be under way at once.
    AsyncRuntime::global().spawn_blocking(
        [rule = rule_, app = app_, owned = std::move(call)]() mutable {
          // The task holds its own copy of the rule and the weak handle, plus the moved call, so
          // it uses nothing of the plugin after handle_call returns.
          Status opened = open(rule, app, owned);
          // A call without a respond function still performs the open; only the reply is skipped.
          if (!owned.respond) return;
          if (opened) {
            owned.respond(InvokeReply::success(nlohmann::json(nullptr)));
          } else {
            owned.respond(InvokeReply::failure(opened.error().message));
          }
        });
    return true;
  }

 private:
  static Status open(const std::optional<OpenRule>& rule, const std::weak_ptr<AppState>& app,
                     const Invoke& call) {
    const commands::CommandArgs args(call);
    Result<OpenRequest> request = read_open_request(args);
    if (!request) return request.error();
    // The application may be gone by the time the task runs. Then the opener is null, and only
    // opening with a program can succeed.
    auto state = app.lock();
    platform::DesktopOpener* opener =
        state ? AppHandle(state).platform().desktop_opener() : nullptr;
    return open_with_shell(rule, *request, opener);
  }

  std::optional<OpenRule> rule_;
  std::weak_ptr<AppState> app_;
};

}  // namespace

std::unique_ptr<Plugin> make_plugin() { return std::make_unique<ShellPlugin>(); }

}  // namespace tarnwell::shell
