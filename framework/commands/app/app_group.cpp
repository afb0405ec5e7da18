/*
 * Builds the "app" command group: a table of handlers, each reading one fact from the
 * application's context or from a constant and returning it as JSON. The table is handed to a
 * CommandGroup. The bundle type reader is captured by the only handler that uses it.
 */
#include "framework/commands/app/app_group.h"

#include "framework/commands/command_group.h"

namespace tarnwell::commands::app {

std::unique_ptr<Plugin> make_group(BundleTypeReader bundle_type) {
  // "register_listener" and "remove_listener" have no handler on this system: the store answers
  // "Command <name> not found" for commands missing here.
  CommandTable commands{
      {"version",
       [](const CommandCall& c) -> Result<nlohmann::json> {
         // The version is sent as its text form, not as a structured value.
         return nlohmann::json(c.app.context().package_details.version.to_string());
       }},
      {"name",
       [](const CommandCall& c) -> Result<nlohmann::json> {
         return nlohmann::json(c.app.context().package_details.name);
       }},
      {"toolkit_version",
       [](const CommandCall&) -> Result<nlohmann::json> {
         return nlohmann::json(kFrameworkVersion);
       }},
      {"identifier",
       [](const CommandCall& c) -> Result<nlohmann::json> {
         return nlohmann::json(c.app.context().configuration.identifier);
       }},
      {"bundle_type",
       [bundle_type = std::move(bundle_type)](const CommandCall&) -> Result<nlohmann::json> {
         // An empty reader counts as "unknown". "unknown" is then answered as JSON null rather
         // than as that string, so pages see null whenever the package kind is not known.
         const std::string_view kind = bundle_type ? bundle_type() : "unknown";
         if (kind == "unknown") return nlohmann::json(nullptr);
         return nlohmann::json(kind);
       }},
      {"supports_multiple_windows",
       [](const CommandCall&) -> Result<nlohmann::json> { return nlohmann::json(true); }},
  };
  // Registered as "app"; a command name missing from this table is not handled by this group.
  return std::make_unique<CommandGroup>("app", std::move(commands));
}

}  // namespace tarnwell::commands::app
