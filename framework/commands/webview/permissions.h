// The permission manifest of the web view command group: its command names and its default
// permission set.
#pragma once

#include "framework/acl/group_manifest.h"

namespace tarnwell::commands::webview {

const acl::GroupManifest& permission_manifest();

}  // namespace tarnwell::commands::webview
