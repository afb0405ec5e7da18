// The permission manifest of the autostart plugin: its command names and its default permission
// set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::autostart {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::autostart
