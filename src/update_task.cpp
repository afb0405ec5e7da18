#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "framework/platform/os.h"
#include "plugins/updater/app_updater.h"
#include "plugins/updater/download.h"
#include "plugins/updater/install_offer.h"
#include "src/shell.h"

namespace tarnwell::shell {

namespace {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

void startup_update_task(const AppHandle& app) {
  auto client = updater::updater_from_settings(app);
  if (!client) return;
  platform::Platform& platform = app.platform();
  const std::filesystem::path running_file = updater::appimage_running_file(
      environment_variable("APPIMAGE"), platform.current_executable());
  if (client->installer_kind == updater::InstallerKind::AppImage) {
    // What an earlier replacement left when its process was killed mid-way.
    platform::remove_stale_replacement_files(running_file);
  }
  auto offer = updater::check_for_update(*client, platform::host_traits());
  // The TLS session and the certificate store the check loaded are freed by now, but their pages
  // would stay with this worker's arena for good.
  platform::release_freed_memory();
  if (!offer || !offer->has_value()) return;
  // A package that the install step would refuse is not worth fetching at every start.
  if (!updater::can_install_bundle(platform::host_traits(), (*offer)->installer_kind)) return;

  const std::filesystem::path temp_folder = platform.known_folder(platform::KnownFolder::Temp)
                                                .value_or(std::filesystem::temp_directory_path());
  auto package = updater::download_update(
      **offer, [](std::size_t, std::optional<std::uint64_t>) {}, [] {}, temp_folder);
  if (!package) return;

  updater::InstallServices services;
  services.temp_folder = temp_folder;
  services.exit_process = [&platform](int code) { platform.exit_process(code); };
  services.environment = environment_variable;
  services.running_file = running_file;
  services.start_program = [&platform](const std::filesystem::path& program) {
    return platform.spawn_detached(program, platform.process_arguments(), {});
  };
  if (Status installed =
          updater::install_update(platform::host_traits(), **offer, *package, services);
      !installed) {
    std::fprintf(stderr, "Tarnwell: the update to %s was dropped: %s\n", (*offer)->version.c_str(),
                 installed.error().message.c_str());
    return;
  }
  // The new program runs already; this one leaves by the ordinary exit road.
  app.request_exit(0);
}

}  // namespace tarnwell::shell
