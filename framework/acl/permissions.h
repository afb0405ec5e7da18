// The access-control data model: permission manifests (per command group and plugin) and the
// resolved capability of a window, whose grants say which command keys pages may call, from which
// origins and in which windows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/acl/label_glob.h"
#include "framework/acl/url_pattern.h"
#include "framework/core/result.h"

namespace tarnwell::acl {

struct PermissionEntry {
  std::optional<std::uint64_t> version;
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allowed;
  std::optional<std::vector<nlohmann::json>> scope_denied;
  std::optional<std::vector<std::string>> platforms;
  bool operator==(const PermissionEntry&) const = default;
};

struct DefaultPermissionSet {
  std::string identifier = "default";
  std::string description;
  std::vector<std::string> permissions;  // order is significant
  bool operator==(const DefaultPermissionSet&) const = default;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
  bool operator==(const PermissionSet&) const = default;
};

struct PermissionManifest {
  std::optional<DefaultPermissionSet> default_set;
  std::map<std::string, PermissionEntry> permissions;
  std::map<std::string, PermissionSet> permission_sets;
  std::optional<nlohmann::json> scope_schema;
  bool operator==(const PermissionManifest&) const = default;
};

// "allow-" / "deny-" followed by the command name with every "_" turned into "-".
std::string allow_permission(std::string_view command);
std::string deny_permission(std::string_view command);

// A manifest of one group: for each command an "allow-" and a "deny-" entry, and the default set
// (permission identifiers, in their order).
PermissionManifest make_command_manifest(const std::vector<std::string_view>& commands,
                                         const std::vector<std::string_view>& default_set);

// "plugin:" + group + "|" + command.
std::string command_key(std::string_view group, std::string_view command);

// The pattern of a remote origin, compiled once and shared by every copy of a grant.
class RemoteOriginPattern {
 public:
  // Parses the constructor string; an empty or absent path, search or hash matches everything.
  static Result<RemoteOriginPattern> compile(std::string_view text);

  const std::string& text() const { return text_; }
  const UrlPattern& pattern() const { return *pattern_; }
  bool matches(const Url& url) const { return pattern_->test(url); }

 private:
  RemoteOriginPattern(std::string text, std::shared_ptr<const UrlPattern> pattern)
      : text_(std::move(text)), pattern_(std::move(pattern)) {}
  std::string text_;
  std::shared_ptr<const UrlPattern> pattern_;
};

struct LocalOrigin {};

// Where a grant admits calls from: the program's own pages, or remote pages matching a pattern.
using CommandOrigin = std::variant<LocalOrigin, RemoteOriginPattern>;

struct CommandGrant {
  CommandOrigin origin;
  std::vector<LabelGlob> window_labels;
  std::vector<LabelGlob> webview_labels;
  std::optional<std::uint64_t> scope_id;
};

struct ResolvedCapability {
  std::map<std::string, std::vector<CommandGrant>> allowed_commands;
  std::map<std::string, std::vector<CommandGrant>> denied_commands;
  std::map<std::uint64_t, nlohmann::json> command_scopes;
  std::map<std::string, nlohmann::json> global_scopes;
  bool application_commands = false;
};

}  // namespace tarnwell::acl
