// Launch at login. Registered but dormant: nothing in the program switches it on and the pages are
// not granted its commands. At initialisation it records what a login entry would start.
#include "plugins/autostart/autostart_plugin.h"

#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/app.h"

namespace tarnwell::autostart {

namespace {

class AutostartPlugin final : public Plugin {
 public:
  explicit AutostartPlugin(std::vector<std::string> launch_arguments)
      : launch_arguments_(std::move(launch_arguments)) {}

  std::string_view name() const override { return "autostart"; }

  Status initialize(AppHandle& app, const nlohmann::json* /*config*/) override {
    app_name_ = app.context().package_details.name;
    executable_ = app.platform().current_executable();
    return {};
  }

 private:
  std::vector<std::string> launch_arguments_;
  std::string app_name_;
  std::filesystem::path executable_;
};

}  // namespace

std::unique_ptr<Plugin> make_plugin() {
  return std::make_unique<AutostartPlugin>(std::vector<std::string>{});
}

}  // namespace tarnwell::autostart
