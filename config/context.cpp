/*
 * Assembles the ApplicationContext from generated constants: product fields, windows, bundle icons
 * and plugin sections, package details, an access authority made from the permission manifests and
 * the resolved capability, the asset provider and, when enabled, the global API scripts. A
 * malformed built-in URL, version or capability panics through unwrap on the calling thread.
 */
#include "config/context.h"

#include "config/access/built_in.h"
#include "config_data.h"  // generated from app.json
#include "framework/assets/default_window_icon.h"
#include "framework/assets/embedded_dist.h"
#include "framework/core/panic.h"

namespace tarnwell::config {

namespace gen = generated;

assets::EmbeddedAssetTable embedded_asset_table() { return assets::embedded_dist_assets(); }

namespace {

// A web address keeps its raw text beside its parsed form, and a parse failure panics; any other
// kind is stored as an app path without parsing.
WindowSettings window_settings(const WindowSource& source) {
  WindowSettings window;
  source.apply(window);
  if (source.url_kind == WindowUrlKind::kWebAddress) {
    window.url = WebAddress{std::string(source.url), unwrap(parse_url(source.url))};
  } else {
    window.url = AppPath{std::string(source.url)};
  }
  return window;
}

}  // namespace

ApplicationContext build_application_context(assets::EmbeddedAssetTable table) {
  ApplicationContext context;
  AppConfiguration& configuration = context.configuration;
  configuration.product_name = std::string(gen::kProductName);
  configuration.version = std::string(gen::kVersion);
  configuration.identifier = std::string(gen::kIdentifier);

  for (const WindowSource& source : gen::kWindows) {
    // Entries of kind kNone have no URL and produce no window, so configuration.app.windows can
    // hold fewer entries than kWindows.
    if (source.url_kind == WindowUrlKind::kNone) continue;
    configuration.app.windows.push_back(window_settings(source));
  }
  configuration.app.with_global_api = gen::kWithGlobalApi;
  configuration.app.security.pattern = std::string(gen::kPattern);
  configuration.build.frontend_dist = std::string(gen::kFrontendDist);
  configuration.bundle.active = gen::kBundleActive;
  for (std::string_view icon : gen::kBundleIcons) configuration.bundle.icon.emplace_back(icon);
  // Sections are moved out of the range's own copy; emplace keeps the first section if two share a
  // name.
  for (auto& [name, section] : gen::plugin_sections()) {
    configuration.plugins.emplace(std::move(name), std::move(section));
  }

  context.package_details = make_package_details(std::string(gen::kProductName),
                                                 unwrap(parse_semver(std::string(gen::kVersion))));
  auto manifests = build_permission_manifests();
  auto capability = build_resolved_capability();
  context.default_window_icon = assets::default_window_icon();
  // Both maps are moved into a shared, const authority, so the locals are empty afterwards and any
  // later reads must go through access_authority.
  context.access_authority =
      std::make_shared<const acl::AccessAuthority>(std::move(manifests), std::move(capability));
  context.asset_provider = std::make_unique<assets::AssetProvider>(table);
  // Reads the flag set just above, so the scripts follow the generated kWithGlobalApi.
  if (configuration.app.with_global_api) context.global_scripts = page::global_api_scripts();
  return context;
}

}  // namespace tarnwell::config
