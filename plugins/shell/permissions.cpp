#include "plugins/shell/permissions.h"

namespace tarnwell::shell {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{"shell",
                                           "shell",
                                           // Commands, in byte order.
                                           {"execute", "kill", "open", "spawn", "stdin_write"},
                                           // The default set, in its order.
                                           {"allow-open"}};
  return manifest;
}

}  // namespace tarnwell::shell
