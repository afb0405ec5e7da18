#include "framework/commands/core_groups.h"

#include "framework/commands/event/event_group.h"
#include "framework/commands/page_script_group.h"
#include "framework/page/page_scripts.h"
#include "framework/platform/traits.h"

namespace tarnwell::commands {

void register_core_groups(Builder& builder) {
  const platform::PlatformTraits& traits = platform::host_traits();
  builder.plugin(make_page_script_group(
      "path", {page::render_path_script(traits.path_separator, traits.path_delimiter)}));
  builder.plugin(event::make_event_group());
  builder.plugin(
      make_page_script_group("window", {page::render_drag_region_script(traits.os_name)}));
}

}  // namespace tarnwell::commands
