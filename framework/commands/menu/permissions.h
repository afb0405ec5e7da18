// The permission manifest of the menu command group: its command names and its default permission
// set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::commands::menu {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::commands::menu
