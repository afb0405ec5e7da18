/*
 * Supplies the web view group's permission manifest from one function-local static, so every
 * caller gets a reference to the same object.
 */
#include "framework/commands/webview/permissions.h"

namespace tarnwell::commands::webview {

const acl::GroupManifest& permission_manifest() {
  // The static is built once, on the first call; C++ makes that initialisation thread-safe, and
  // the reference returned stays valid until the program exits.
  static const acl::GroupManifest manifest{
      "core:webview",
      "webview",
      // Commands, in byte order.
      {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
       "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
       "set_webview_background_color", "set_webview_focus", "set_webview_position",
       "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
       "webview_show", "webview_size"},
      // The default set, in its order.
      {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
       "allow-internal-toggle-devtools"}};
  return manifest;
}

}  // namespace tarnwell::commands::webview
