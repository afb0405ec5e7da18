// The permission manifest of the process plugin: its command names and its default permission set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::process {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::process
