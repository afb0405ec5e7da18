// The update client built for one attempt, the offer a successful check makes, and how both are
// made: `updater_from_settings` and `check_for_update`.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/result.h"
#include "framework/core/semver.h"
#include "framework/core/url.h"
#include "framework/platform/traits.h"
#include "plugins/updater/bundle_kind.h"
#include "plugins/updater/http_client.h"
#include "plugins/updater/installer_command_line.h"
#include "plugins/updater/rfc3339.h"
#include "plugins/updater/settings.h"

namespace tarnwell::updater {

// How the check's and the download's HTTP clients are set up; the offer copies it from the client.
struct UpdateRequestSettings {
  HeaderList headers;  // none in this build
  std::optional<std::chrono::milliseconds> timeout;
  // How long a request may go without moving before it is given up (tests shorten it).
  std::chrono::seconds stall_window{60};
  std::optional<Url> proxy;
  bool no_proxy = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  // Trust anchors that replace the system's store; never set by the program (tests use it).
  std::optional<std::filesystem::path> ca_bundle;
};

HttpClientSettings http_client_settings(const UpdateRequestSettings& request);

struct UpdateClient {
  std::vector<Url> endpoints;
  std::string pubkey;
  SemVer current_version;
  std::string app_name;
  // The target and arch are the platform's; `check_for_update` takes them from the traits.
  InstallerKind installer_kind = InstallerKind::Unknown;
  UpdateRequestSettings request;
  WindowsInstallMode install_mode = WindowsInstallMode::Passive;
  std::vector<std::string> installer_args;
  // The process's arguments as read at start, the program's path first.
  std::vector<std::string> own_arguments;
  std::function<void()> before_exit;
};

struct UpdateOffer {
  std::string version;  // written back as a semantic version, without a leading "v"
  std::string current_version;
  std::optional<OffsetDateTime> date;
  std::optional<std::string> notes;
  Url download_url;
  std::string signature;
  InstallerKind installer_kind = InstallerKind::Unknown;
  nlohmann::json raw_manifest;
  std::string app_name;
  std::string pubkey;
  WindowsInstallMode install_mode = WindowsInstallMode::Passive;
  std::vector<std::string> installer_args;
  std::vector<std::string> own_arguments;
  std::function<void()> before_exit;
  UpdateRequestSettings request;  // its timeout is always none
};

// What `updater_from_settings` reads from the application.
struct UpdaterSources {
  UpdaterSettings settings;  // as read at initialisation
  std::string product_name;
  SemVer version;
  // The process's arguments as the framework holds them, the program's path first.
  std::vector<std::string> arguments;
  // The running executable, or the reason it could not be determined.
  Result<std::filesystem::path> executable = fail("the running executable is unknown");
  // The framework's pre-exit clean-up.
  std::function<void()> pre_exit_cleanup;
};

Result<UpdateClient> updater_from_settings(const UpdaterSources& sources);

// Asks the client's endpoints in order. No offer when the newest release is not newer than the
// running version, or an endpoint answered 204.
Result<std::optional<UpdateOffer>> check_for_update(const UpdateClient& client,
                                                    const platform::PlatformTraits& traits);

}  // namespace tarnwell::updater
