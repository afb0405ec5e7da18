#include "framework/commands/core_groups.h"

#include "framework/commands/image/image_group.h"
#include "framework/commands/path/path_group.h"
#include "framework/commands/resources/resources_group.h"

namespace tarnwell::commands {

std::vector<std::unique_ptr<Plugin>> make_core_groups(CoreGroupOptions options) {
  std::vector<std::unique_ptr<Plugin>> groups;
  groups.push_back(app::make_group(std::move(options.bundle_type)));
  groups.push_back(path::make_group());
  groups.push_back(image::make_group());
  groups.push_back(resources::make_group());
  return groups;
}

}  // namespace tarnwell::commands
