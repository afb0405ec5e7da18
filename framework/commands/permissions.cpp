#include "framework/commands/permissions.h"

namespace tarnwell::commands {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{
      "core",
      "",
      // Commands, in byte order.
      {},
      // The default set, in its order.
      {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
       "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
       "core:tray:default"}};
  return manifest;
}

}  // namespace tarnwell::commands
