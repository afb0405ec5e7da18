#include "framework/commands/resources/permissions.h"

namespace tarnwell::commands::resources {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{"core:resources",
                                           "resources",
                                           // Commands, in byte order.
                                           {"close"},
                                           // The default set, in its order.
                                           {"allow-close"}};
  return manifest;
}

}  // namespace tarnwell::commands::resources
