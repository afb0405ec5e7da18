/*
 * Collects the permission manifests of the framework command modules and the plugins, and builds a
 * map from each group's key to its built PermissionManifest. The same map serves two callers: the
 * build step that resolves the capability document, and the runtime AccessAuthority that holds it
 * for the life of the context.
 */
#include "config/access/built_in.h"

#include "framework/commands/app/permissions.h"
#include "framework/commands/event/permissions.h"
#include "framework/commands/image/permissions.h"
#include "framework/commands/menu/permissions.h"
#include "framework/commands/path/permissions.h"
#include "framework/commands/permissions.h"
#include "framework/commands/resources/permissions.h"
#include "framework/commands/tray/permissions.h"
#include "framework/commands/webview/permissions.h"
#include "framework/commands/window/permissions.h"
#include "plugins/autostart/permissions.h"
#include "plugins/notification/permissions.h"
#include "plugins/process/permissions.h"
#include "plugins/shell/permissions.h"
#include "plugins/updater/permissions.h"

namespace tarnwell::config {

// The vector holds pointers to the objects that the permission_manifest() functions return by
// reference; it owns none of them.
std::vector<const acl::GroupManifest*> group_manifests() {
  return {&autostart::permission_manifest(),        &commands::permission_manifest(),
          &commands::app::permission_manifest(),    &commands::event::permission_manifest(),
          &commands::image::permission_manifest(),  &commands::menu::permission_manifest(),
          &commands::path::permission_manifest(),   &commands::resources::permission_manifest(),
          &commands::tray::permission_manifest(),   &commands::webview::permission_manifest(),
          &commands::window::permission_manifest(), &notification::permission_manifest(),
          &process::permission_manifest(),          &shell::permission_manifest(),
          &updater::permission_manifest()};
}

std::map<std::string, acl::PermissionManifest> build_permission_manifests() {
  std::map<std::string, acl::PermissionManifest> manifests;
  // group->build() runs before emplace, and emplace keeps the first entry for a key, so a second
  // group with the same key would be built and then dropped.
  for (const acl::GroupManifest* group : group_manifests()) {
    manifests.emplace(std::string(group->key), group->build());
  }
  return manifests;
}

}  // namespace tarnwell::config
