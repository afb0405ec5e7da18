// The application's configuration: fixed when the program is built, carried in the
// ApplicationContext, and only read afterwards. Plain data; a member's initialiser is the
// framework's neutral value, and the built-in configuration sets what differs from it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/window_settings.h"

namespace tarnwell {

// ---- security ---------------------------------------------------------------------------------

// A content security policy: one policy text, or directive names with their sources.
using ContentSecurityPolicy =
    std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Headers the asset protocol adds to every response; an absent one is not added.
struct ResponseHeaders {
  std::optional<std::string> access_control_allow_credentials;
  std::optional<std::string> access_control_allow_headers;
  std::optional<std::string> access_control_allow_methods;
  std::optional<std::string> access_control_expose_headers;
  std::optional<std::string> access_control_max_age;
  std::optional<std::string> cross_origin_embedder_policy;
  std::optional<std::string> cross_origin_opener_policy;
  std::optional<std::string> cross_origin_resource_policy;
  std::optional<std::string> permission_policy;
  std::optional<std::string> service_worker_allowed;
  std::optional<std::string> timing_allow_origin;
  std::optional<std::string> x_content_type_options;
  std::optional<std::string> custom_header;

  bool operator==(const ResponseHeaders&) const = default;
};

// The header names of ResponseHeaders, in field order.
std::span<const std::string_view> response_header_names();

// The configured values of `headers` paired with their names, in field order.
std::vector<std::pair<std::string_view, std::string>> configured_headers(
    const ResponseHeaders& headers);

// Either the plain switch (true: never modify a configured policy) or the directives that are
// left unmodified.
using DisabledCspModifications = std::variant<bool, std::vector<std::string>>;

// Paths, as glob patterns, that a file-system access is allowed or denied.
struct FsScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  bool operator==(const FsScope&) const = default;
};

// The page-bridge pattern the page-side set-up publishes.
inline constexpr std::string_view kBrownfieldPattern = "brownfield";

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> csp;
  std::optional<ContentSecurityPolicy> dev_csp;
  std::optional<ResponseHeaders> headers;
  std::vector<std::string> capabilities;
  DisabledCspModifications dangerous_disable_asset_csp_modification = false;
  FsScope asset_protocol_scope;
  bool asset_protocol_enabled = false;
  std::string pattern = std::string(kBrownfieldPattern);
  bool freeze_prototype = false;

  bool operator==(const SecuritySettings&) const = default;
};

// ---- application ------------------------------------------------------------------------------

// A tray icon the framework would make on its own at build time.
struct TrayIconSettings {
  std::optional<std::string> id;
  std::filesystem::path icon_path;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  bool operator==(const TrayIconSettings&) const = default;
};

struct ApplicationSettings {
  SecuritySettings security;
  std::vector<WindowSettings> windows;  // created in this order, those with `create` set
  std::optional<TrayIconSettings> tray_icon;
  // Carried for other platforms and for packaging; nothing reads them while the program runs.
  bool macos_private_api = false;
  bool with_global_api = false;
  bool enable_gtk_app_id = false;

  bool operator==(const ApplicationSettings&) const = default;
};

// ---- build (packager settings; nothing reads them at run time) --------------------------------

struct BuildSettings {
  std::optional<std::filesystem::path> frontend_dist;  // the local web-assets folder
  std::optional<std::string> dev_url;
  std::optional<std::string> runner;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::optional<std::vector<std::string>> features;
  std::vector<std::filesystem::path> additional_watch_folders;
  bool remove_unused_commands = false;

  bool operator==(const BuildSettings&) const = default;
};

// ---- bundle (packager settings) ---------------------------------------------------------------

// How the Windows installer provides the WebView2 runtime. Only the fixed-runtime form, a folder
// holding a runtime, matters at run time.
struct WebViewInstallMode {
  enum class Kind {
    kSkip,
    kDownloadBootstrapper,
    kEmbedBootstrapper,
    kOfflineInstaller,
    kFixedRuntime
  };
  Kind kind = Kind::kDownloadBootstrapper;
  bool silent = true;
  std::filesystem::path fixed_runtime_path;  // only for kFixedRuntime, under the resource folder

  bool operator==(const WebViewInstallMode&) const = default;
};

struct WindowsBundleSettings {
  WebViewInstallMode webview_install_mode;
  bool tsp = false;
  bool allow_downgrades = true;
  bool operator==(const WindowsBundleSettings&) const = default;
};

struct IosBundleSettings {
  std::string minimum_system_version = "14.0";
  bool operator==(const IosBundleSettings&) const = default;
};

struct DmgPosition {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool operator==(const DmgPosition&) const = default;
};

// The layout of the macOS disk image window.
struct DmgSettings {
  std::uint32_t window_width = 660;
  std::uint32_t window_height = 400;
  DmgPosition app_position{180, 170};
  DmgPosition application_folder_position{480, 170};
  bool operator==(const DmgSettings&) const = default;
};

struct MacOsBundleSettings {
  std::string minimum_system_version = "10.13";
  DmgSettings dmg;
  bool operator==(const MacOsBundleSettings&) const = default;
};

struct RpmSettings {
  std::string release = "1";
  bool operator==(const RpmSettings&) const = default;
};

struct LinuxBundleSettings {
  RpmSettings rpm;
  bool operator==(const LinuxBundleSettings&) const = default;
};

struct AndroidBundleSettings {
  std::uint32_t min_sdk_version = 24;
  bool operator==(const AndroidBundleSettings&) const = default;
};

struct BundleSettings {
  bool active = false;
  bool create_updater_artifacts = false;
  bool use_local_tools_dir = false;
  std::vector<std::string> icon;  // icon paths, in the configured order
  WindowsBundleSettings windows;
  IosBundleSettings ios;
  MacOsBundleSettings macos;
  LinuxBundleSettings linux_bundle;  // not "linux", which GNU modes predefine as a macro
  AndroidBundleSettings android;

  bool operator==(const BundleSettings&) const = default;
};

// ---- plugins ----------------------------------------------------------------------------------

// Plugin name to that plugin's section; a plugin without an entry gets no value.
using PluginSettings = std::unordered_map<std::string, nlohmann::json>;

// ---- the whole configuration ------------------------------------------------------------------

struct AppConfiguration {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;  // reverse-DNS; names the web view's profile folder
  std::optional<std::string> schema;
  std::optional<std::string> main_binary_name;
  ApplicationSettings app;
  BuildSettings build;
  BundleSettings bundle;
  PluginSettings plugins;

  bool operator==(const AppConfiguration&) const = default;
};

}  // namespace tarnwell
