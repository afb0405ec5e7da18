// The permission manifest of the image command group: its command names and its default permission
// set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::commands::image {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::commands::image
