// The ApplicationContext: everything about the application that the framework needs and that is not
// code. Built once at start-up and owned by the framework until the process ends.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <memory>

#include "framework/acl/access_authority.h"
#include "framework/assets/asset_provider.h"
#include "framework/core/app_config.h"
#include "framework/core/package_details.h"
#include "framework/core/rgba_image.h"
#include "framework/page/global_api_scripts.h"

namespace tarnwell {

struct ApplicationContext {
  AppConfiguration configuration;
  PackageDetails package_details;
  std::optional<std::vector<std::uint8_t>> application_icon;
  std::optional<RgbaImage> default_window_icon;
  std::optional<RgbaImage> configured_tray_icon;
  // Shared with the admission of page calls, which holds it for as long as pages can call.
  std::shared_ptr<const acl::AccessAuthority> access_authority;
  std::unique_ptr<assets::AssetProvider> asset_provider;
  // Injected into every page after the groups' page scripts; absent without the global API.
  std::optional<page::GlobalApiScripts> global_scripts;
};

}  // namespace tarnwell
