/*
 * Checks the permission manifests that config::build_permission_manifests returns as a std::map
 * keyed by manifest name. Every entry is named "allow-" or "deny-" followed by a command and names
 * exactly that one command. Each command gets one allow entry and one deny entry, and each
 * manifest has a default set whose members keep their written order. The "core" manifest holds no
 * entries; its default set only refers to the other groups' defaults. The tests also pin the entry
 * counts and the order in which std::map iterates the keys.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/access/built_in.h"

namespace tarnwell::acl {
namespace {

// std::map sorts std::string keys bytewise, so "core" comes before "core:app" because it is a
// prefix of it, and the "core:" group stays together before "notification".
TEST(ManifestsTest, FifteenManifestsInByteOrder) {
  std::map<std::string, PermissionManifest> manifests = config::build_permission_manifests();
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "autostart", "core", "core:app", "core:event", "core:image", "core:menu",
                      "core:path", "core:resources", "core:tray", "core:webview", "core:window",
                      "notification", "process", "shell", "updater"}));
}

TEST(ManifestsTest, CountsPerManifest) {
  struct Row {
    const char* key;
    std::size_t commands, entries, default_set;
  };
  // entries is always twice commands, one allow and one deny per command. "core" has no commands
  // but nine default-set references. The commands column sums to 193, which the totals at the end
  // check.
  const Row rows[] = {{"autostart", 3, 6, 3},       {"core", 0, 0, 9},
                      {"core:app", 15, 30, 8},      {"core:event", 4, 8, 4},
                      {"core:image", 5, 10, 5},     {"core:menu", 22, 44, 22},
                      {"core:path", 8, 16, 8},      {"core:resources", 1, 2, 1},
                      {"core:tray", 12, 24, 12},    {"core:webview", 18, 36, 4},
                      {"core:window", 78, 156, 28}, {"notification", 16, 32, 16},
                      {"process", 2, 4, 2},         {"shell", 5, 10, 1},
                      {"updater", 4, 8, 4}};
  std::map<std::string, PermissionManifest> manifests = config::build_permission_manifests();
  std::size_t commands = 0, entries = 0;
  for (const Row& row : rows) {
    const PermissionManifest& m = manifests.at(row.key);
    // Unions over all entries; each command being both allowed by one entry and denied by another
    // makes the two sets equal.
    std::set<std::string> allowed, denied;
    for (const auto& [id, entry] : m.permissions) {
      allowed.insert(entry.allowed_commands.begin(), entry.allowed_commands.end());
      denied.insert(entry.denied_commands.begin(), entry.denied_commands.end());
    }
    EXPECT_EQ(allowed.size(), row.commands) << row.key;
    EXPECT_EQ(allowed, denied) << row.key;
    EXPECT_EQ(m.permissions.size(), row.entries) << row.key;
    ASSERT_TRUE(m.default_set.has_value()) << row.key;
    EXPECT_EQ(m.default_set->permissions.size(), row.default_set) << row.key;
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    EXPECT_TRUE(m.permission_sets.empty());
    EXPECT_FALSE(m.scope_schema.has_value());
    commands += allowed.size();
    entries += m.permissions.size();
  }
  // 193 is the sum of the commands column; 386 is 2 × 193, one allow and one deny entry per
  // command.
  EXPECT_EQ(commands, 193u);
  EXPECT_EQ(entries, 386u);
}

TEST(ManifestsTest, EveryEntryNamesOneCommandByTheNamingRule) {
  for (const auto& [key, manifest] : config::build_permission_manifests()) {
    for (const auto& [id, entry] : manifest.permissions) {
      EXPECT_EQ(entry.identifier, id);
      EXPECT_FALSE(entry.version || entry.description || entry.scope_allowed ||
                   entry.scope_denied || entry.platforms)
          << id;
      // rfind with position 0 can only find a match starting at index 0, so this is a prefix test.
      const bool allow = id.rfind("allow-", 0) == 0;
      const std::vector<std::string>& named =
          allow ? entry.allowed_commands : entry.denied_commands;
      const std::vector<std::string>& other =
          allow ? entry.denied_commands : entry.allowed_commands;
      ASSERT_EQ(named.size(), 1u) << key << " " << id;
      EXPECT_TRUE(other.empty()) << id;
      // The id must be derived back from the command name, for example "supports_multiple_windows"
      // gives "allow-supports-multiple-windows" (see NamingExamples).
      EXPECT_EQ(id, (allow ? allow_permission(named[0]) : deny_permission(named[0])));
    }
    // Every default-set member is an entry of the same manifest, except the umbrella's references.
    for (const std::string& p : manifest.default_set->permissions) {
      // The umbrella's set holds names such as "core:path:default", which are not keys of "core"'s
      // own empty entry map.
      if (key == "core") continue;
      EXPECT_TRUE(manifest.permissions.count(p)) << key << " " << p;
    }
  }
}

TEST(ManifestsTest, NamingExamples) {
  std::map<std::string, PermissionManifest> manifests = config::build_permission_manifests();
  const PermissionManifest& app = manifests.at("core:app");
  EXPECT_EQ(app.permissions.at("allow-supports-multiple-windows").allowed_commands,
            std::vector<std::string>{"supports_multiple_windows"});
  EXPECT_EQ(app.permissions.at("deny-supports-multiple-windows").denied_commands,
            std::vector<std::string>{"supports_multiple_windows"});
  const PermissionManifest& resources = manifests.at("core:resources");
  EXPECT_EQ(resources.permissions.at("allow-close").allowed_commands,
            std::vector<std::string>{"close"});
  EXPECT_TRUE(resources.permissions.count("deny-close"));
  EXPECT_TRUE(manifests.at("core:menu").permissions.count("deny-set-as-windows-menu-for-nsapp"));
  EXPECT_TRUE(manifests.at("shell").permissions.count("allow-stdin-write"));
  EXPECT_TRUE(manifests.at("updater").permissions.count("deny-download-and-install"));
  EXPECT_TRUE(manifests.at("core:window").permissions.count("allow-internal-toggle-maximize"));
  // The framework version command sorts between "supports_multiple_windows" and "version".
  std::vector<std::string> app_allow;
  for (const auto& [id, entry] : app.permissions) {
    // Map order sorts the ids, so the commands come out sorted by their hyphenated ids:
    // "allow-supports-…" < "allow-toolkit-version" < "allow-version".
    if (id.rfind("allow-", 0) == 0) app_allow.push_back(entry.allowed_commands[0]);
  }
  // 15 matches core:app's command count, and indices 12–14 are the last three.
  ASSERT_EQ(app_allow.size(), 15u);
  EXPECT_EQ(app_allow[12], "supports_multiple_windows");
  EXPECT_EQ(app_allow[13], "toolkit_version");
  EXPECT_EQ(app_allow[14], "version");
}

TEST(ManifestsTest, EntriesKeepAllowRunBeforeDenyRun) {
  // The manifest is copied by value because the map is a temporary; a reference into it would
  // dangle after this statement.
  const PermissionManifest window = config::build_permission_manifests().at("core:window");
  auto it = window.permissions.begin();
  // Since 'a' < 'd', the map puts every "allow-" id before every "deny-" id; 78 + 78 covers all
  // 156 entries counted for core:window.
  for (int i = 0; i < 78; ++i, ++it) EXPECT_EQ(it->first.rfind("allow-", 0), 0u) << it->first;
  for (int i = 0; i < 78; ++i, ++it) EXPECT_EQ(it->first.rfind("deny-", 0), 0u) << it->first;
}

TEST(ManifestsTest, CoreUmbrellaListsTheNineGroupDefaults) {
  std::map<std::string, PermissionManifest> manifests = config::build_permission_manifests();
  const PermissionManifest& core = manifests.at("core");
  EXPECT_TRUE(core.permissions.empty());
  // The list is in written order, not sorted, and it references the defaults of all nine core
  // groups.
  EXPECT_EQ(core.default_set->permissions,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  for (const std::string& name : core.default_set->permissions) {
    // These are set references, so no manifest may hold an entry under the same name.
    for (const auto& [key, m] : manifests) EXPECT_FALSE(m.permissions.count(name)) << name;
  }
}

TEST(ManifestsTest, DefaultSetOrderIsKept) {
  std::map<std::string, PermissionManifest> manifests = config::build_permission_manifests();
  // "allow-enable" before "allow-disable" is not sorted order, which shows the default set is a
  // vector kept as written.
  EXPECT_EQ(manifests.at("autostart").default_set->permissions,
            (std::vector<std::string>{"allow-enable", "allow-disable", "allow-is-enabled"}));
  EXPECT_EQ(manifests.at("core:webview").default_set->permissions,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                      "allow-webview-size", "allow-internal-toggle-devtools"}));
  EXPECT_EQ(manifests.at("core:window").default_set->permissions.front(), "allow-get-all-windows");
  EXPECT_EQ(manifests.at("core:window").default_set->permissions.back(),
            "allow-internal-toggle-maximize");
}

}  // namespace
}  // namespace tarnwell::acl
