// The permission manifest of the shell plugin: its command names and its default permission set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::shell {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::shell
