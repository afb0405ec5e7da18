// The permission manifest of the updater plugin: its command names and its default permission set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::updater {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::updater
