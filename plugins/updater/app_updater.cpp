#include "plugins/updater/app_updater.h"

#include "plugins/updater/updater_plugin.h"

namespace tarnwell::updater {

Result<UpdaterSources> updater_sources(const AppHandle& app) {
  const auto* plugin = app.plugin<UpdaterPlugin>("updater");
  if (plugin == nullptr) return fail("the updater plugin is not registered");
  UpdaterSources sources;
  sources.settings = plugin->settings();
  sources.product_name = app.context().package_details.name;
  sources.version = app.context().package_details.version;
  std::filesystem::path executable = app.platform().current_executable();
  if (executable.empty()) {
    sources.executable = fail("failed to determine the path of the running executable");
  } else {
    sources.executable = executable;
  }
  // The platform keeps the arguments without the program's own path; the update road expects it
  // first, as the process received them.
  sources.arguments.push_back(executable.string());
  for (std::string& argument : app.platform().process_arguments()) {
    sources.arguments.push_back(std::move(argument));
  }
  // The hook keeps its own handle: it runs on the update task's thread, long after this call.
  sources.pre_exit_cleanup = [handle = app] { handle.pre_exit_cleanup(); };
  return sources;
}

Result<UpdateClient> updater_from_settings(const AppHandle& app) {
  auto sources = updater_sources(app);
  if (!sources) return sources.error();
  return updater_from_settings(*sources);
}

}  // namespace tarnwell::updater
