#include <cstdlib>
#include <optional>
#include <string>

#include "plugins/updater/download.h"
#include "plugins/updater/install_offer.h"
#include "plugins/updater/update.h"
#include "plugins/updater/updater_plugin.h"
#include "src/shell.h"

namespace tarnwell::shell {

namespace {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

const updater::UpdaterPlugin* find_updater(const AppHandle& app) {
  for (const auto& plugin : app.state().plugins) {
    if (plugin->name() == "updater") return dynamic_cast<const updater::UpdaterPlugin*>(plugin.get());
  }
  return nullptr;
}

}  // namespace

void startup_update_task(AppHandle app) {
  const updater::UpdaterPlugin* plugin = find_updater(app);
  if (!plugin) return;
  platform::Platform& platform = app.platform();

  updater::UpdaterSources sources;
  sources.settings = plugin->settings();
  sources.product_name = app.context().package_details.name;
  sources.version = app.context().package_details.version;
  std::filesystem::path executable = platform.current_executable();
  sources.arguments.push_back(executable.string());
  for (auto& argument : platform.process_arguments()) sources.arguments.push_back(std::move(argument));
  if (!executable.empty()) sources.executable = executable;
  sources.pre_exit_cleanup = [app] { app.pre_exit_cleanup(); };

  auto client = updater::updater_from_settings(sources);
  if (!client) return;
  auto offer = updater::check_for_update(*client, platform::host_traits());
  if (!offer || !offer->has_value()) return;
  auto package = updater::download_update(
      **offer, [](std::size_t, std::optional<std::uint64_t>) {}, [] {});
  if (!package) return;

  updater::InstallServices services;
  services.temp_folder = platform.known_folder(platform::KnownFolder::Temp)
                             .value_or(std::filesystem::temp_directory_path());
  services.exit_process = [&platform](int code) { platform.exit_process(code); };
  services.environment = environment_variable;
  services.running_file = updater::appimage_running_file(environment_variable("APPIMAGE"), executable);
  if (!updater::install_update(platform::host_traits(), **offer, *package, services)) return;
  app.restart();
}

}  // namespace tarnwell::shell
