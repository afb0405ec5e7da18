/*
 * Tests the capability the program is built with and the resolver that turns capability documents
 * and permission manifests into one. The built-in capability is checked for its key count, grant
 * layout, per-group spread and byte-ordered key list. The resolver is checked for default-set
 * expansion, deny entries, unknown permissions, document parsing and bad URL patterns. The last
 * test runs the build tool as a separate process and checks its exit status, generated file and
 * log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "config/access/built_in.h"
#include "framework/acl/capability_resolver.h"

namespace tarnwell::acl {
namespace {

// Every key has exactly three grants in this order: local, the exact remote origin, then the
// wildcard subdomain origin, each for window main only, with no webview labels or scope.
TEST(CapabilityTest, OneHundredNineKeysWithThreeGrantsEach) {
  ResolvedCapability capability = config::build_resolved_capability();
  EXPECT_EQ(capability.allowed_commands.size(), 109u);
  // The built-in capability has no denies or scopes, so admission rests on allowed_commands alone.
  EXPECT_TRUE(capability.denied_commands.empty());
  EXPECT_TRUE(capability.command_scopes.empty());
  EXPECT_TRUE(capability.global_scopes.empty());
  EXPECT_FALSE(capability.application_commands);
  for (const auto& [key, grants] : capability.allowed_commands) {
    ASSERT_EQ(grants.size(), 3u) << key;
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grants[0].origin)) << key;
    ASSERT_TRUE(std::holds_alternative<RemoteOriginPattern>(grants[1].origin)) << key;
    ASSERT_TRUE(std::holds_alternative<RemoteOriginPattern>(grants[2].origin)) << key;
    EXPECT_EQ(std::get<RemoteOriginPattern>(grants[1].origin).text(), "https://tarnwell.io");
    EXPECT_EQ(std::get<RemoteOriginPattern>(grants[2].origin).text(), "https://*.tarnwell.io");
    for (const CommandGrant& grant : grants) {
      ASSERT_EQ(grant.window_labels.size(), 1u);
      EXPECT_EQ(grant.window_labels[0].text(), "main");
      EXPECT_TRUE(grant.webview_labels.empty());
      EXPECT_FALSE(grant.scope_id.has_value());
    }
  }
}

TEST(CapabilityTest, GrantedKeysPerGroup) {
  ResolvedCapability capability = config::build_resolved_capability();
  std::map<std::string, int> per_group;
  for (const auto& [key, grants] : capability.allowed_commands) {
    // rfind at position 0 acts as a starts-with test.
    ASSERT_EQ(key.rfind("plugin:", 0), 0u);
    // 7 skips "plugin:"; for "plugin:app|name", find('|') is 10, giving substr(7, 3) = "app".
    per_group[key.substr(7, key.find('|') - 7)]++;
  }
  // These counts add up to 109, the total checked in the test above.
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 8},
                                                   {"event", 4},
                                                   {"image", 5},
                                                   {"menu", 22},
                                                   {"notification", 16},
                                                   {"path", 8},
                                                   {"resources", 1},
                                                   {"shell", 1},
                                                   {"tray", 12},
                                                   {"webview", 4},
                                                   {"window", 28}}));
  for (const char* key :
       {"plugin:app|version", "plugin:app|toolkit_version", "plugin:app|register_listener",
        "plugin:resources|close", "plugin:shell|open", "plugin:window|activity_name",
        "plugin:notification|list_channels", "plugin:path|resolve_directory"}) {
    EXPECT_TRUE(capability.allowed_commands.count(key)) << key;
  }
  // Near misses stay out: ungranted groups, ungranted commands of granted groups, and camelCase
  // listChannels, whose snake_case form is granted.
  for (const char* key : {"plugin:autostart|enable", "plugin:process|exit", "plugin:updater|check",
                          "plugin:app|app_hide", "plugin:shell|execute", "plugin:webview|print",
                          "plugin:window|set_title", "plugin:notification|listChannels"}) {
    EXPECT_FALSE(capability.allowed_commands.count(key)) << key;
  }
}

// A strict less-than against the previous key requires sorted keys with no duplicates, and the
// empty start also rejects an empty first key.
TEST(CapabilityTest, StoredKeysAreInByteOrder) {
  std::string previous;
  for (std::string_view key : config::kMainCapability.allowed_keys) {
    EXPECT_LT(previous, key);
    previous = key;
  }
}

// pattern_of returns the address of a grant's compiled pattern, so equal addresses mean one shared
// object; grant 1 is the exact origin and grant 2 the wildcard.
TEST(CapabilityTest, EveryKeySharesOneCompiledPatternPerRemoteUrl) {
  ResolvedCapability capability = config::build_resolved_capability();
  auto pattern_of = [&](const char* key, std::size_t grant) {
    return &std::get<RemoteOriginPattern>(capability.allowed_commands.at(key)[grant].origin)
                .pattern();
  };
  EXPECT_EQ(pattern_of("plugin:app|version", 1), pattern_of("plugin:window|title", 1));
  EXPECT_EQ(pattern_of("plugin:app|version", 2), pattern_of("plugin:shell|open", 2));
  EXPECT_NE(pattern_of("plugin:app|version", 1), pattern_of("plugin:app|version", 2));
}

// A minimal document for window main and one remote URL, holding only the given permissions.
CapabilityDocument document_with(std::vector<std::string> permissions) {
  CapabilityDocument d;
  d.identifier = "test";
  d.windows = {"main"};
  d.remote_urls = {"https://tarnwell.io"};
  d.permissions = std::move(permissions);
  return d;
}

// core:resources:default expands through the resources default set, while allow- and deny-
// permissions map to plugin:shell|<command> in the allowed and denied lists.
TEST(CapabilityResolverTest, ResolvesThroughDefaultSets) {
  std::map<std::string, PermissionManifest> manifests = config::build_permission_manifests();
  Result<ResolvedGrants> grants = resolve_capability(
      document_with({"core:resources:default", "shell:allow-open", "shell:deny-kill"}), manifests);
  ASSERT_TRUE(grants.ok()) << grants.error().message;
  EXPECT_EQ(grants->allowed_keys,
            (std::vector<std::string>{"plugin:resources|close", "plugin:shell|open"}));
  EXPECT_EQ(grants->denied_keys, std::vector<std::string>{"plugin:shell|kill"});
}

// The message repeats the name exactly as given, whether the plugin, the permission or the prefix
// is missing.
TEST(CapabilityResolverTest, UnknownPermissionsFail) {
  std::map<std::string, PermissionManifest> manifests = config::build_permission_manifests();
  for (const char* name :
       {"shell:allow-nothing", "nosuch:default", "allow-open", "core:nope:default", ":default"}) {
    Result<ResolvedGrants> grants = resolve_capability(document_with({name}), manifests);
    ASSERT_FALSE(grants.ok()) << name;
    EXPECT_EQ(grants.error().message, std::string("Permission ") + name + " not found");
  }
}

TEST(CapabilityResolverTest, ReadsTheDocument) {
  Result<CapabilityDocument> d = read_capability_document(nlohmann::json::parse(R"({
    "identifier": "x", "windows": ["main", "w-*"], "local": false,
    "remote": {"urls": ["https://a.b"]}, "permissions": ["core:default"]})"));
  ASSERT_TRUE(d.ok()) << d.error().message;
  EXPECT_EQ(d->windows, (std::vector<std::string>{"main", "w-*"}));
  EXPECT_FALSE(d->local);
  EXPECT_EQ(d->remote_urls, std::vector<std::string>{"https://a.b"});
  // Refused: a non-object, a missing identifier, missing windows, a non-string window, and one
  // with an empty window list and a numeric local.
  for (const char* bad : {R"([])", R"({"windows": ["main"], "permissions": []})",
                          R"({"identifier": "x", "permissions": []})",
                          R"({"identifier": "x", "windows": [1], "permissions": []})",
                          R"({"identifier": "x", "windows": [], "permissions": [], "local": 1})"}) {
    EXPECT_FALSE(read_capability_document(nlohmann::json::parse(bad)).ok()) << bad;
  }
}

// An unclosed group in the URL pattern and a URL with no protocol both fail when the capability is
// built.
TEST(CapabilityResolverTest, BadPatternsFailToBuild) {
  ResolvedGrants grants;
  grants.allowed_keys = {"plugin:app|name"};
  grants.windows = {"main"};
  grants.remote_urls = {"https://tarnwell.io/(unclosed"};
  EXPECT_FALSE(build_capability(grants).ok());
  grants.remote_urls = {"/no/protocol"};
  EXPECT_FALSE(build_capability(grants).ok());
}

// The build step itself: the tool fails (and with it the build) on a permission no manifest has.
TEST(CapabilityBuildStepTest, ToolFailsOnAnUnknownPermission) {
  // The build must export TARNWELL_BINARY_DIR; without it the test fails instead of being skipped.
  const char* binary_dir = std::getenv("TARNWELL_BINARY_DIR");
  ASSERT_NE(binary_dir, nullptr);
  const std::filesystem::path tool =
      std::filesystem::path(binary_dir) / "config/access/tarnwell_resolve_capability";
  ASSERT_TRUE(std::filesystem::exists(tool));
  // The directory name carries the run's random seed, so runs with different seeds use different
  // paths.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("acl-tool-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  // Writes the document, runs the tool with input and output paths, sends stdout and stderr to
  // log.txt, and returns the std::system status, which is nonzero when the tool fails.
  auto run = [&](const std::string& json) {
    std::ofstream(dir / "cap.json") << json;
    std::string command = tool.string() + " " + (dir / "cap.json").string() + " " +
                          (dir / "out.cpp").string() + " > " + (dir / "log.txt").string() + " 2>&1";
    return std::system(command.c_str());
  };
  EXPECT_EQ(run(R"({"identifier": "x", "windows": ["main"], "permissions": ["shell:allow-open"]})"),
            0);
  std::ifstream generated(dir / "out.cpp");
  std::string text((std::istreambuf_iterator<char>(generated)), std::istreambuf_iterator<char>());
  // The generated source must hold the resolved key as a quoted string literal.
  EXPECT_NE(text.find("\"plugin:shell|open\""), std::string::npos);

  EXPECT_NE(
      run(R"({"identifier": "x", "windows": ["main"], "permissions": ["shell:allow-teleport"]})"),
      0);
  std::ifstream log(dir / "log.txt");
  std::string message((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("Permission shell:allow-teleport not found"), std::string::npos)
      << message;
  // Reached even when EXPECT checks fail, since none of them ends the test early.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarnwell::acl
