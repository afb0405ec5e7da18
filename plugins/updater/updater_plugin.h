// The updater plugin: reads and checks its configuration section when the application is built and
// keeps the resulting settings for the update task.
#pragma once

#include <memory>

#include "framework/core/plugin.h"
#include "plugins/updater/settings.h"

namespace tarnwell::updater {

class UpdaterPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }
  Status initialize(AppHandle& app, const nlohmann::json* config) override;

  // Valid after a successful initialisation.
  const UpdaterSettings& settings() const { return settings_; }

 private:
  UpdaterSettings settings_;
};

std::unique_ptr<Plugin> make_plugin();

}  // namespace tarnwell::updater
