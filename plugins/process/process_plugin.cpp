#include "plugins/process/process_plugin.h"

#include <cstdint>

#include "framework/commands/command_group.h"

namespace tarnwell::process {

namespace {

Result<nlohmann::json> exit(const commands::CommandCall& call) {
  Result<std::int32_t> code = call.args.required<std::int32_t>("code");
  if (!code) return code.error();
  call.app.request_exit(*code);
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> restart(const commands::CommandCall& call) { call.app.restart(); }

}  // namespace

// No page is granted these commands; they are here for the program itself.
std::unique_ptr<Plugin> make_plugin() {
  return std::make_unique<commands::CommandGroup>(
      "process", commands::CommandTable{{"exit", exit}, {"restart", restart}});
}

}  // namespace tarnwell::process
