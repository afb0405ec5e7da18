// Resolving a capability document (config/capabilities/*.json) against the permission manifests:
// every permission name it lists is followed through default sets to the commands it allows or
// denies. Runs when the program is built; the program keeps only the resulting command keys.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/acl/permissions.h"
#include "framework/core/result.h"

namespace tarnwell::acl {

struct CapabilityDocument {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> remote_urls;
  bool local = true;
  std::vector<std::string> permissions;
};

// Reads {"identifier", "windows", "webviews"?, "local"?, "remote": {"urls"}?, "permissions"}.
Result<CapabilityDocument> read_capability_document(const nlohmann::json& document);

struct ResolvedGrants {
  std::vector<std::string> allowed_keys;  // byte order
  std::vector<std::string> denied_keys;   // byte order
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> remote_urls;
  bool local = true;
};

// The group of a manifest's command keys: "core:app" gives "app", a plugin's key is its name.
std::string group_of_manifest(const std::string& manifest_key);

// Fails with "Permission <name> not found" on a name that no manifest has.
Result<ResolvedGrants> resolve_capability(
    const CapabilityDocument& document, const std::map<std::string, PermissionManifest>& manifests);

// The grants of every key, in the order local, then each remote URL; fails on a pattern or glob
// that does not compile.
Result<ResolvedCapability> build_capability(const ResolvedGrants& grants);

}  // namespace tarnwell::acl
