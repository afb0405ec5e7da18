// The permission manifest of the window command group: its command names and its default permission
// set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::commands::window {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::commands::window
