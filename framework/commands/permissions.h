// The permission manifest of the "core" umbrella, which owns no command: its command names and its
// default permission set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::commands {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::commands
