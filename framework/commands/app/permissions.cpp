/*
 * Gives the permission manifest of the core:app group: its identifier, its group name, the
 * commands it can name and the permissions granted by default.
 */
#include "framework/commands/app/permissions.h"

namespace tarnwell::commands::app {

const acl::GroupManifest& permission_manifest() {
  // A function-local static is built once, on the first call, with initialization the language
  // makes thread-safe; every caller gets a reference to that one object.
  static const acl::GroupManifest manifest{
      "core:app",
      "app",
      // Commands, in byte order.
      {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
       "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
       "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "toolkit_version",
       "version"},
      // The default set, in its order.
      {"allow-version", "allow-name", "allow-toolkit-version", "allow-identifier",
       "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
       "allow-supports-multiple-windows"}};
  return manifest;
}

}  // namespace tarnwell::commands::app
