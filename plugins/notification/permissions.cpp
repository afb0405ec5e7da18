/*
 * Supplies the notification plugin's permission manifest: the group name twice, sixteen command
 * names in byte order, and sixteen default permissions, one allow- entry for each command with
 * underscores written as hyphens.
 */
#include "plugins/notification/permissions.h"

namespace tarnwell::notification {

const acl::GroupManifest& permission_manifest() {
  // Built once on first call; every caller gets a reference to the same object. The manifest lists
  // more commands than the plugin answers, since only notify and the two permission queries are
  // handled.
  static const acl::GroupManifest manifest{
      "notification",
      "notification",
      // Commands, in byte order.
      {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
       "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
       "register_action_types", "register_listener", "remove_active", "request_permission", "show"},
      // The default set, in its order.
      {"allow-is-permission-granted", "allow-request-permission", "allow-notify",
       "allow-register-action-types", "allow-register-listener", "allow-cancel",
       "allow-get-pending", "allow-remove-active", "allow-get-active", "allow-check-permissions",
       "allow-show", "allow-batch", "allow-list-channels", "allow-delete-channel",
       "allow-create-channel", "allow-permission-state"}};
  return manifest;
}

}  // namespace tarnwell::notification
