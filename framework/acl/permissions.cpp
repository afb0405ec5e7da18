/*
 * Builds the permission vocabulary of a command group and compiles remote origin patterns. Command
 * names become "allow-"/"deny-" permission names, and make_command_manifest pairs each command
 * with one entry of each kind plus the group's default set. Grants are stored under
 * "plugin:group|command" keys. RemoteOriginPattern::compile parses an origin's constructor string,
 * widens an unset path, search and hash to "*", and compiles the result once into a shared
 * UrlPattern.
 */
#include "framework/acl/permissions.h"

namespace tarnwell::acl {

namespace {

// Only underscores change: "set_title" gives "set-title", and case and every other character pass
// through as they are.
std::string permission_word(std::string_view command) {
  std::string word(command);
  for (char& c : word) {
    if (c == '_') c = '-';
  }
  return word;
}

}  // namespace

std::string allow_permission(std::string_view command) {
  return "allow-" + permission_word(command);
}

std::string deny_permission(std::string_view command) { return "deny-" + permission_word(command); }

PermissionManifest make_command_manifest(const std::vector<std::string_view>& commands,
                                         const std::vector<std::string_view>& default_set) {
  PermissionManifest manifest;
  for (std::string_view command : commands) {
    PermissionEntry allow;
    allow.identifier = allow_permission(command);
    allow.allowed_commands.emplace_back(command);
    PermissionEntry deny;
    deny.identifier = deny_permission(command);
    deny.denied_commands.emplace_back(command);
    // emplace keeps the first entry under an identifier. Commands "a_b" and "a-b" both map to
    // "allow-a-b", so only the first of them gets an entry.
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  // The set keeps the identifier "default" and an empty description. Its permission names are
  // copied in order, without checking that the manifest holds them.
  DefaultPermissionSet set;
  for (std::string_view permission : default_set) set.permissions.emplace_back(permission);
  manifest.default_set = std::move(set);
  return manifest;
}

// Example: command_key("window", "close") gives "plugin:window|close".
std::string command_key(std::string_view group, std::string_view command) {
  std::string key = "plugin:";
  key.append(group);
  key.push_back('|');
  key.append(command);
  return key;
}

Result<RemoteOriginPattern> RemoteOriginPattern::compile(std::string_view text) {
  Result<UrlPatternInit> init = parse_constructor_string(text);
  if (!init) return init.error();
  if (!init->protocol) return fail("a remote origin pattern must name a protocol");
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  Result<UrlPattern> pattern = UrlPattern::compile(std::move(init).value());
  if (!pattern) return pattern.error();
  return RemoteOriginPattern(std::string(text),
                             std::make_shared<const UrlPattern>(std::move(pattern).value()));
}

}  // namespace tarnwell::acl
