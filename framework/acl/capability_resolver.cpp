/*
 * Reads a capability JSON document, expands its permission names against the permission manifests
 * into sets of allowed and denied command keys, and compiles those keys, together with the
 * document's origins and label globs, into CommandGrants. Callers go in this order:
 * read_capability_document, then resolve_capability, then build_capability. Every failure comes
 * back as a Result error carrying a message, rather than as a panic.
 */
#include "framework/acl/capability_resolver.h"

#include <set>

namespace tarnwell::acl {

namespace {

// A missing optional key gives an empty list. A present key must be an array of strings, and its
// first non-string fails the whole read.
Result<std::vector<std::string>> read_texts(const nlohmann::json& document, const char* key,
                                            bool required) {
  std::vector<std::string> out;
  auto it = document.find(key);
  if (it == document.end()) {
    if (required) return fail(std::string("capability is missing \"") + key + "\"");
    return out;
  }
  if (!it->is_array()) return fail(std::string("capability \"") + key + "\" must be an array");
  for (const nlohmann::json& item : *it) {
    if (!item.is_string()) return fail(std::string("capability \"") + key + "\" holds a non-text");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Expands names recursively. Its allowed and denied sets sort and deduplicate the keys, and
// visited_ stops a name from being expanded twice, which also ends cycles between permission sets.
class Resolver {
 public:
  explicit Resolver(const std::map<std::string, PermissionManifest>& manifests)
      : manifests_(manifests) {}

  // `name` is "<manifest>:<identifier>"; inside a manifest's own sets a bare identifier refers to
  // that manifest.
  Status add(const std::string& name, const std::string& context_manifest) {
    std::string manifest_key = context_manifest;
    std::string identifier = name;
    // Splits at the last colon, so "core:window:default" gives manifest "core:window" and
    // identifier "default". A name without a colon uses context_manifest, which is empty at top
    // level and so not found.
    if (std::size_t colon = name.rfind(':'); colon != std::string::npos) {
      manifest_key = name.substr(0, colon);
      identifier = name.substr(colon + 1);
    }
    auto manifest = manifests_.find(manifest_key);
    if (manifest_key.empty() || manifest == manifests_.end()) return not_found(name);
    // The visited key is manifest plus identifier, so "core:window:default" and a bare "default"
    // inside core:window count as one name; a repeat succeeds and adds nothing.
    if (!visited_.insert(manifest_key + ":" + identifier).second) return {};
    const PermissionManifest& m = manifest->second;
    // For example, "core:window" gives group "window", and a plugin key is used unchanged.
    const std::string group = group_of_manifest(manifest_key);
    // "default" uses the default set only when the manifest has one; otherwise it is looked up
    // like any other identifier.
    if (identifier == "default" && m.default_set) {
      for (const std::string& p : m.default_set->permissions) {
        if (Status s = add(p, manifest_key); !s) return s;
      }
      return {};
    }
    // Permission sets are tried before single permissions, so a set hides a permission of the same
    // identifier.
    if (auto set = m.permission_sets.find(identifier); set != m.permission_sets.end()) {
      for (const std::string& p : set->second.permissions) {
        if (Status s = add(p, manifest_key); !s) return s;
      }
      return {};
    }
    auto entry = m.permissions.find(identifier);
    if (entry == m.permissions.end()) return not_found(name);
    // Each command is recorded under a key built from the manifest's group and the command name.
    for (const std::string& c : entry->second.allowed_commands)
      allowed.insert(command_key(group, c));
    for (const std::string& c : entry->second.denied_commands) denied.insert(command_key(group, c));
    return {};
  }

  std::set<std::string> allowed;
  std::set<std::string> denied;

 private:
  static Status not_found(const std::string& name) {
    return fail("Permission " + name + " not found");
  }
  const std::map<std::string, PermissionManifest>& manifests_;
  std::set<std::string> visited_;
};

// The first glob that fails to compile fails the whole list.
Result<std::vector<LabelGlob>> compile_globs(const std::vector<std::string>& texts) {
  std::vector<LabelGlob> out;
  for (const std::string& text : texts) {
    Result<LabelGlob> glob = LabelGlob::compile(text);
    if (!glob) return glob.error();
    out.push_back(std::move(glob).value());
  }
  return out;
}

// Builds one grant per origin: local first when enabled, then one per remote URL in order. With
// local true and two URLs that makes three grants sharing the same label texts; with no origin the
// list is empty.
Result<std::vector<CommandGrant>> make_grants(const ResolvedGrants& grants) {
  std::vector<CommandGrant> out;
  std::vector<CommandOrigin> origins;
  if (grants.local) origins.emplace_back(LocalOrigin{});
  for (const std::string& url : grants.remote_urls) {
    // One compiled pattern per remote URL; copies of the grant share it.
    Result<RemoteOriginPattern> pattern = RemoteOriginPattern::compile(url);
    if (!pattern) return fail("remote URL " + url + ": " + pattern.error().message);
    origins.emplace_back(std::move(pattern).value());
  }
  for (CommandOrigin& origin : origins) {
    // The globs are compiled again for each origin, so each grant owns its own lists. A bad remote
    // URL is reported before any bad glob.
    Result<std::vector<LabelGlob>> windows = compile_globs(grants.windows);
    if (!windows) return windows.error();
    Result<std::vector<LabelGlob>> webviews = compile_globs(grants.webviews);
    if (!webviews) return webviews.error();
    out.push_back(CommandGrant{std::move(origin), std::move(windows).value(),
                               std::move(webviews).value(), std::nullopt});
  }
  return out;
}

}  // namespace

Result<CapabilityDocument> read_capability_document(const nlohmann::json& document) {
  if (!document.is_object()) return fail("capability must be a JSON object");
  CapabilityDocument out;
  // A non-string identifier counts as missing.
  if (auto id = document.find("identifier"); id != document.end() && id->is_string()) {
    out.identifier = id->get<std::string>();
  } else {
    return fail("capability is missing \"identifier\"");
  }
  Result<std::vector<std::string>> windows = read_texts(document, "windows", true);
  if (!windows) return windows.error();
  out.windows = std::move(windows).value();
  Result<std::vector<std::string>> webviews = read_texts(document, "webviews", false);
  if (!webviews) return webviews.error();
  out.webviews = std::move(webviews).value();
  Result<std::vector<std::string>> permissions = read_texts(document, "permissions", true);
  if (!permissions) return permissions.error();
  out.permissions = std::move(permissions).value();
  if (auto local = document.find("local"); local != document.end()) {
    if (!local->is_boolean()) return fail("capability \"local\" must be true or false");
    out.local = local->get<bool>();
  }
  // A present "remote" must be an object with a "urls" array; without "remote" no remote URLs are
  // granted.
  if (auto remote = document.find("remote"); remote != document.end()) {
    if (!remote->is_object()) return fail("capability \"remote\" must be an object");
    Result<std::vector<std::string>> urls = read_texts(*remote, "urls", true);
    if (!urls) return urls.error();
    out.remote_urls = std::move(urls).value();
  }
  return out;
}

std::string group_of_manifest(const std::string& manifest_key) {
  constexpr std::string_view kCorePrefix = "core:";
  // compare with a length past the end only compares what exists, so a shorter key such as "core"
  // is no match and stays as it is.
  if (manifest_key.compare(0, kCorePrefix.size(), kCorePrefix) == 0) {
    return manifest_key.substr(kCorePrefix.size());
  }
  return manifest_key;
}

Result<ResolvedGrants> resolve_capability(
    const CapabilityDocument& document,
    const std::map<std::string, PermissionManifest>& manifests) {
  Resolver resolver(manifests);
  for (const std::string& permission : document.permissions) {
    // Top-level names must name their manifest; bare identifiers are valid only inside a
    // manifest's sets.
    if (permission.find(':') == std::string::npos) {
      return fail("Permission " + permission + " not found");
    }
    // The first unknown permission stops resolution and becomes the error.
    if (Status s = resolver.add(permission, ""); !s) return s.error();
  }
  ResolvedGrants out;
  // Keys come out in the sets' sorted order, with duplicates already removed.
  out.allowed_keys.assign(resolver.allowed.begin(), resolver.allowed.end());
  out.denied_keys.assign(resolver.denied.begin(), resolver.denied.end());
  out.windows = document.windows;
  out.webviews = document.webviews;
  out.remote_urls = document.remote_urls;
  out.local = document.local;
  return out;
}

Result<ResolvedCapability> build_capability(const ResolvedGrants& grants) {
  ResolvedCapability capability;
  // With no keys, make_grants is skipped, so a bad remote URL or glob goes unreported.
  if (grants.allowed_keys.empty() && grants.denied_keys.empty()) return capability;
  // Every key gets the same grants: built once, and each key holds copies that share the compiled
  // patterns. A pattern per key would keep over a hundred identical regular expressions (and
  // their machine code) alive for the life of the process.
  Result<std::vector<CommandGrant>> list = make_grants(grants);
  if (!list) return list.error();
  for (const std::string& key : grants.allowed_keys) {
    // Every key gets its own copy of the same list. A key in both the allowed and denied sets
    // lands in both maps, and admission then refuses it for any origin that matches.
    capability.allowed_commands.emplace(key, list.value());
  }
  for (const std::string& key : grants.denied_keys) {
    capability.denied_commands.emplace(key, list.value());
  }
  return capability;
}

}  // namespace tarnwell::acl
