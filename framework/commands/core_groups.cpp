/*
 * Builds the core command groups on each call, reading the host platform's traits to render the
 * page scripts that the path and window groups carry. The groups are pushed in a fixed order, and
 * the caller's bundle-type reader is moved into the app group, which consumes the options.
 */
#include "framework/commands/core_groups.h"

#include "framework/commands/event/event_group.h"
#include "framework/commands/image/image_group.h"
#include "framework/commands/menu/menu_group.h"
#include "framework/commands/path/path_group.h"
#include "framework/commands/resources/resources_group.h"
#include "framework/commands/tray/tray_group.h"
#include "framework/commands/webview/webview_group.h"
#include "framework/commands/window/window_group.h"
#include "framework/page/page_scripts.h"
#include "framework/platform/traits.h"

namespace tarnwell::commands {

std::vector<std::unique_ptr<Plugin>> make_core_groups(CoreGroupOptions options) {
  // The separator, delimiter and OS name baked into the rendered scripts all come from these
  // traits, not from the groups themselves.
  const platform::PlatformTraits& traits = platform::host_traits();
  std::vector<std::unique_ptr<Plugin>> groups;
  groups.push_back(
      path::make_group({page::render_path_script(traits.path_separator, traits.path_delimiter)}));
  groups.push_back(event::make_event_group());
  groups.push_back(window::make_group(page::render_drag_region_script(traits.os_name)));
  groups.push_back(webview::make_group());
  // The reader is moved out of options, so options.bundle_type is left moved-from and nothing
  // after this line reads it.
  groups.push_back(app::make_group(std::move(options.bundle_type)));
  groups.push_back(resources::make_group());
  groups.push_back(image::make_group());
  groups.push_back(menu::make_group());
  groups.push_back(tray::make_group());
  return groups;
}

}  // namespace tarnwell::commands
