/*
 * Reads the updater's configuration section at initialisation and keeps the parsed settings in the
 * plugin.
 */
#include "plugins/updater/updater_plugin.h"

namespace tarnwell::updater {

Status UpdaterPlugin::initialize(AppHandle& /*app*/, const nlohmann::json* config) {
  if (!config)
    return fail("the updater needs its configuration section (\"endpoints\", \"pubkey\")");
  // On a failed read the error is returned and `settings_` keeps its earlier value.
  auto settings = read_updater_settings(*config);
  if (!settings) return settings.error();
  settings_ = std::move(settings).value();
  return {};
}

std::unique_ptr<Plugin> make_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace tarnwell::updater
