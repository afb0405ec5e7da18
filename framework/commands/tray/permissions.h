// The permission manifest of the tray command group: its command names and its default permission
// set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::commands::tray {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::commands::tray
