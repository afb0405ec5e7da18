// The program's own access-control data: the 15 permission manifests that its command groups and
// plugins declare, and the capability of the window "main", resolved when the program is built
// (config/capabilities/main.json). The framework's acl layer holds the model; this is the data.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/group_manifest.h"
#include "framework/acl/permissions.h"

namespace tarnwell::config {

// The declarations beside each group's code, in manifest key order (library tarnwell_manifests).
std::vector<const acl::GroupManifest*> group_manifests();

// The manifest map, keyed by manifest key in byte order (library tarnwell_manifests).
std::map<std::string, acl::PermissionManifest> build_permission_manifests();

// The resolved capability as constant data, written by the build (library tarnwell_capability).
struct ResolvedCapabilityData {
  std::span<const std::string_view> allowed_keys;  // byte order
  std::span<const std::string_view> denied_keys;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> webviews;
  std::span<const std::string_view> remote_urls;
  bool local;
};
extern const ResolvedCapabilityData kMainCapability;

// The grants of kMainCapability, each compiling its own globs and URL patterns. A pattern that does
// not compile panics, as an unwrapped failed result does (library tarnwell_capability).
acl::ResolvedCapability build_resolved_capability();

}  // namespace tarnwell::config
