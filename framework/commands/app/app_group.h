// The "app" group: facts about the application for its pages.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "framework/core/plugin.h"

namespace tarnwell::commands::app {

// The version of this framework, answered by "toolkit_version".
inline constexpr std::string_view kFrameworkVersion = "0.1.0";

// The name of the package kind this copy was shipped in: "deb", "rpm", "appimage", "msi", "nsis",
// or "unknown". The packaging marker is read above this layer.
using BundleTypeReader = std::function<std::string_view()>;

std::unique_ptr<Plugin> make_group(BundleTypeReader bundle_type);

}  // namespace tarnwell::commands::app
