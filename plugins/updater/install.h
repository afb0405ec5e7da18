// The install step of the update road: turns a verified package into a running installer (Windows
// traits) or into the new program file (Linux traits, AppImage bundles).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/result.h"
#include "framework/platform/traits.h"
#include "plugins/updater/bundle_kind.h"
#include "plugins/updater/installer_command_line.h"
#include "plugins/updater/package_file.h"

namespace tarnwell::updater {

// What the install step takes from the update offer.
struct InstallRequest {
  std::string app_name;  // the product name, "Tarnwell"
  std::string version;   // the offered version
  WindowsInstallMode install_mode = WindowsInstallMode::Passive;
  std::vector<std::string> installer_args;
  // The process's arguments as read at start, the program's own path first.
  std::vector<std::string> own_arguments;
  // Runs just before the process ends for the installer (`pre_exit_cleanup`).
  std::function<void()> before_exit;
  // The kind of bundle the running program came in; decides the Linux install step.
  InstallerKind installer_kind = InstallerKind::Unknown;
};

// Starts an installer the way the Windows shell does: a program and one parameter text; nothing
// waits for it.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  // The install step does not examine the result: the process ends either way.
  virtual Status start(const std::string& program, const std::string& parameters) = 0;
};

// Six characters from A-Z, a-z and 0-9 for the update folder's name.
using RandomSuffixSource = std::function<std::string()>;
std::string random_alphanumeric_suffix();

// The services and facts the install step uses, injected so every road runs in tests.
struct InstallServices {
  // The system's temporary folder, where the update folder is made.
  std::filesystem::path temp_folder;
  // Windows traits only; the Linux install step starts nothing itself.
  InstallerLauncher* launcher = nullptr;
  // Windows traits only: ends the process with the code; in the program it never returns.
  std::function<void(int)> exit_process;
  // Reads an environment variable (for `SYSTEMROOT`).
  std::function<std::optional<std::string>(const std::string&)> environment;
  RandomSuffixSource random_suffix = random_alphanumeric_suffix;
  // Linux traits: the file the program runs from, which an AppImage update replaces.
  std::filesystem::path running_file;
  // Linux traits: starts the program file anew with this process's arguments, without waiting.
  std::function<Status(const std::filesystem::path&)> start_program;
};

enum class PackageKind { Zip, Nsis, Msi };

// Recognises the package by its first bytes; "invalid updater binary format" otherwise.
Result<PackageKind> detect_package_kind(std::span<const std::uint8_t> package);

// Creates <app>-<version>-updater-XXXXXX in `temp_folder`, only under a name that does not exist
// yet.
Result<std::filesystem::path> make_update_temp_dir(
    const InstallRequest& request, const std::filesystem::path& temp_folder,
    const RandomSuffixSource& random_suffix = random_alphanumeric_suffix);

struct InstallerFile {
  std::filesystem::path path;
  std::filesystem::path folder;
};

// Creates the update folder and writes the whole package into <app>-<version>-installer<ext>
// there. On failure nothing that it created is left.
Result<InstallerFile> write_installer_file(
    const InstallRequest& request, std::span<const std::uint8_t> package,
    std::string_view extension, const std::filesystem::path& temp_folder,
    const RandomSuffixSource& random_suffix = random_alphanumeric_suffix);

// Whether `install_update` can install anything for a bundle of this kind: every kind on Windows,
// only an AppImage on Linux. The update road asks before it downloads a package it would drop.
bool can_install_bundle(const platform::PlatformTraits& traits, InstallerKind kind);

// Windows traits: writes or extracts the installer, runs the before-exit hook, starts the
// installer and ends the process with 0 whether or not it started; returns only on an error before
// the launch (or when an injected exit function returns). Linux traits: for an AppImage bundle, a
// package that is an AppImage too replaces the running file and `start_program` starts it; when
// it cannot, the previous file is put back and the error returned. Success means the new program
// runs and the caller ends this process. Any other package or bundle kind gets an error and the
// running file is left as it was.
Status install_update(const platform::PlatformTraits& traits, const InstallRequest& request,
                      std::span<const std::uint8_t> package, const InstallServices& services);
// The same for a package in its file, as the download leaves it: the Linux step reads its first
// bytes and copies the new program file from the file itself, the Windows step maps it.
Status install_update(const platform::PlatformTraits& traits, const InstallRequest& request,
                      PackageFile& package, const InstallServices& services);

// Whether `package` is an AppImage: an ELF executable whose identification bytes 8 to 10 carry
// "A", "I" and the AppImage type, 1 or 2. Only the first kAppImageHeadSize bytes are read.
inline constexpr std::size_t kAppImageHeadSize = 18;
bool is_appimage(std::span<const std::uint8_t> package);

// The file an AppImage runs from: the runtime's "APPIMAGE" variable when set, otherwise the
// executable itself.
std::filesystem::path appimage_running_file(const std::optional<std::string>& appimage_variable,
                                            const std::filesystem::path& current_executable);

}  // namespace tarnwell::updater
