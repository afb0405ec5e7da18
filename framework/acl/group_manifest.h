// What a command group or plugin declares beside its own code: its manifest key, its group name
// (the middle of its command keys), its command names and its default permission set.
#pragma once

#include <string_view>
#include <vector>

#include "framework/acl/permissions.h"

namespace tarnwell::acl {

struct GroupManifest {
  std::string_view key;    // "core:window", "notification"
  std::string_view group;  // "window", "notification"; empty for the "core" umbrella
  std::vector<std::string_view> commands;
  std::vector<std::string_view> default_set;

  // The allow and deny entries of every command, and the default set.
  PermissionManifest build() const { return make_command_manifest(commands, default_set); }
};

}  // namespace tarnwell::acl
