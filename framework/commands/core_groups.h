// The core command groups the framework offers the pages, in their registration order (path,
// event, window, webview, app, resources, image, menu, tray), registered through the builder after
// the plugins:
//
//   builder.core_groups(commands::make_core_groups(options));
#pragma once

#include <memory>
#include <vector>

#include "framework/commands/app/app_group.h"
#include "framework/core/plugin.h"

namespace tarnwell::commands {

struct CoreGroupOptions {
  app::BundleTypeReader bundle_type;
};

std::vector<std::unique_ptr<Plugin>> make_core_groups(CoreGroupOptions options);

}  // namespace tarnwell::commands
