// The updater's section of the plugin configuration, read and checked once when the plugin is
// initialised.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/json_reader.h"
#include "framework/core/result.h"
#include "framework/core/url.h"
#include "plugins/updater/installer_command_line.h"

namespace tarnwell::updater {

// "basicUi", "quiet", "passive".
std::string_view install_mode_name(WindowsInstallMode mode);

struct WindowsUpdaterSettings {
  WindowsInstallMode install_mode = WindowsInstallMode::Passive;
  std::vector<std::string> installer_args;
};

struct UpdaterSettings {
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  std::vector<Url> endpoints;
  std::string pubkey;  // base64 text, decoded only when an update is verified
  std::optional<WindowsUpdaterSettings> windows;
};

inline constexpr std::string_view kInsecureEndpointMessage =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Reads the section (an object, or an array of the six values in order) and checks that every
// endpoint uses https unless insecure transport was allowed. The errors name the key at fault.
Result<UpdaterSettings> read_updater_settings(const JsonDocument& section);
Result<UpdaterSettings> read_updater_settings(const nlohmann::json& section);

}  // namespace tarnwell::updater
