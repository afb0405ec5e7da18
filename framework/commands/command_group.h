// The shape every core command group shares: a name, a table of commands that answer at once with
// a JSON value or an error text, and the application they answer from.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app/app.h"
#include "framework/commands/args.h"
#include "framework/core/plugin.h"

namespace tarnwell::commands {

// What a handler gets: the application, the call and its arguments.
struct CommandCall {
  AppHandle& app;
  Invoke& call;
  const CommandArgs& args;
};

// The calling web view's resource table; "webview not found" once its window is gone.
Result<ResourceTable*> calling_webview_resources(const CommandCall& call);

using CommandHandler = std::function<Result<nlohmann::json>(const CommandCall& call)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

class CommandGroup : public Plugin {
 public:
  CommandGroup(std::string name, CommandTable commands, std::vector<std::string> page_scripts = {})
      : name_(std::move(name)),
        commands_(std::move(commands)),
        page_scripts_(std::move(page_scripts)) {}

  std::string_view name() const override { return name_; }
  std::vector<std::string> page_scripts() const override { return page_scripts_; }
  Status initialize(AppHandle& app, const nlohmann::json* config) override;
  // Runs the command and replies before returning; false for a command the table lacks.
  bool handle_call(Invoke& call) override;

 private:
  std::string name_;
  CommandTable commands_;
  std::vector<std::string> page_scripts_;
  // Weak: the application owns its groups.
  std::weak_ptr<AppState> app_;
};

}  // namespace tarnwell::commands
