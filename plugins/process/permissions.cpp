#include "plugins/process/permissions.h"

namespace tarnwell::process {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{"process",
                                           "process",
                                           // Commands, in byte order.
                                           {"exit", "restart"},
                                           // The default set, in its order.
                                           {"allow-exit", "allow-restart"}};
  return manifest;
}

}  // namespace tarnwell::process
