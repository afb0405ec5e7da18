// The permission manifest of the notification plugin: its command names and its default permission
// set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::notification {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::notification
