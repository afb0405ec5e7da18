#include "plugins/autostart/permissions.h"

namespace tarnwell::autostart {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{"autostart",
                                           "autostart",
                                           // Commands, in byte order.
                                           {"disable", "enable", "is_enabled"},
                                           // The default set, in its order.
                                           {"allow-enable", "allow-disable", "allow-is-enabled"}};
  return manifest;
}

}  // namespace tarnwell::autostart
