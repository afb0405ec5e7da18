/*
 * Checks how a base-directory code, an optional relative or absolute path and the app's identifier
 * resolve to a folder under Windows or POSIX rules. The known-folder lookup is a function injected
 * per test, so each result comes from the rule table plus the folders the lookup gives. Codes the
 * table has no rule for, or whose folder the lookup lacks, give the error `unknown path`.
 */
#include "framework/commands/path/base_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tarnwell::commands::path {
namespace {

using platform::KnownFolder;

// The map is moved into the closure, so the lookup outlives its argument; a folder not in the map
// gives nullopt.
KnownFolderLookup lookup_in(std::map<KnownFolder, std::string> folders) {
  return [folders = std::move(folders)](KnownFolder known) -> std::optional<std::string> {
    auto it = folders.find(known);
    if (it == folders.end()) return std::nullopt;
    return it->second;
  };
}

// Folds the Result into one string, prefixing errors with `error: `, so that success and failure
// compare in the same EXPECT_EQ.
std::string resolved(PathRules rules, const KnownFolderLookup& lookup, BaseDirectory directory,
                     const std::optional<std::string>& path = std::nullopt) {
  Result<std::string> reply = resolve_directory(rules, directory, lookup, "io.tarnwell.app", path);
  return reply ? *reply : "error: " + reply.error().message;
}

const KnownFolderLookup kWindowsFolders = lookup_in({
    {KnownFolder::Music, R"(C:\Users\u\Music)"},
    {KnownFolder::LocalData, R"(C:\Users\u\AppData\Local)"},
    {KnownFolder::RoamingData, R"(C:\Users\u\AppData\Roaming)"},
    {KnownFolder::Executable, R"(C:\Program Files\Tarnwell)"},
    {KnownFolder::Home, R"(C:\Users\u)"},
    // Every folder a lookup can give, so that "unknown path" below comes from the table alone.
    {KnownFolder::Fonts, R"(C:\Windows\Fonts)"},
    {KnownFolder::Runtime, R"(C:\run)"},
});

TEST(BaseDirectory, WindowsFolders) {
  struct Case {
    BaseDirectory directory;
    std::optional<std::string> path;
    std::string expected;
  };
  // Windows rules keep a relative `..` as an `_up_` segment and turn an absolute path's root into
  // `_root_`, so a path given for Resource stays under the executable's folder. Executable, Font
  // and Runtime fail even though the lookup has those folders, so the Windows table has no rule
  // for them.
  const Case cases[] = {
      {BaseDirectory::Audio, std::nullopt, R"(C:\Users\u\Music)"},
      {BaseDirectory::Cache, std::nullopt, R"(C:\Users\u\AppData\Local)"},
      {BaseDirectory::Config, std::nullopt, R"(C:\Users\u\AppData\Roaming)"},
      {BaseDirectory::AppData, std::nullopt, R"(C:\Users\u\AppData\Roaming\io.tarnwell.app)"},
      {BaseDirectory::AppCache, std::nullopt, R"(C:\Users\u\AppData\Local\io.tarnwell.app)"},
      {BaseDirectory::AppLog, std::nullopt, R"(C:\Users\u\AppData\Local\io.tarnwell.app\logs)"},
      {BaseDirectory::AppLog, "a.log", R"(C:\Users\u\AppData\Local\io.tarnwell.app\logs\a.log)"},
      {BaseDirectory::Home, R"(C:\elsewhere)", R"(C:\elsewhere)"},  // an absolute path replaces
      {BaseDirectory::Resource, std::nullopt, R"(C:\Program Files\Tarnwell)"},
      {BaseDirectory::Resource, "../name", R"(C:\Program Files\Tarnwell\_up_\name)"},
      {BaseDirectory::Resource, R"(C:\x\..\y)", R"(C:\Program Files\Tarnwell\_root_\x\_up_\y)"},
      {BaseDirectory::Executable, std::nullopt, "error: unknown path"},
      {BaseDirectory::Font, std::nullopt, "error: unknown path"},
      {BaseDirectory::Runtime, std::nullopt, "error: unknown path"},
      {BaseDirectory::Desktop, std::nullopt, "error: unknown path"},  // the system gives none
  };
  // Streams the numeric code so that a failing case can be told apart.
  for (const Case& c : cases) {
    EXPECT_EQ(resolved(PathRules::Windows, kWindowsFolders, c.directory, c.path), c.expected)
        << static_cast<int>(c.directory);
  }
}

// A folder with the `\\?\` prefix loses it before the identifier and `logs` are joined.
TEST(BaseDirectory, WindowsVerbatimFoldersAreSimplified) {
  auto lookup = lookup_in({{KnownFolder::LocalData, R"(\\?\C:\Users\u\Local)"}});
  EXPECT_EQ(resolved(PathRules::Windows, lookup, BaseDirectory::AppLog),
            R"(C:\Users\u\Local\io.tarnwell.app\logs)");
}

TEST(BaseDirectory, LinuxFolders) {
  auto lookup = lookup_in({
      {KnownFolder::Home, "/home/u"},
      {KnownFolder::LocalData, "/home/u/.local/share"},
      {KnownFolder::Config, "/home/u/.config"},
      {KnownFolder::Cache, "/home/u/.cache"},
      {KnownFolder::Temp, "/tmp"},
      {KnownFolder::Runtime, "/run/user/1000"},
      {KnownFolder::Fonts, "/home/u/.local/share/fonts"},
      {KnownFolder::Executable, "/opt/tarnwell"},
      {KnownFolder::Music, "/home/u/Music"},
      {KnownFolder::Documents, "/home/u/Documents"},
      {KnownFolder::Downloads, "/home/u/Downloads"},
      {KnownFolder::Pictures, "/home/u/Pictures"},
      {KnownFolder::Public, "/home/u/Public"},
      {KnownFolder::Videos, "/home/u/Videos"},
      {KnownFolder::Desktop, "/home/u/Desktop"},
      {KnownFolder::Templates, "/home/u/Templates"},
  });
  // Indexed by code minus one, so the order must follow the enum's numbering from 1 up to
  // kLastBaseDirectory, with 23 entries. Entry 19, `/home/u/.local/bin`, matches no lookup entry,
  // so the POSIX rules build it from other folders.
  const std::string expected[] = {
      "/home/u/Music",
      "/home/u/.cache",
      "/home/u/.config",
      "/home/u/.local/share",
      "/home/u/.local/share",
      "/home/u/Documents",
      "/home/u/Downloads",
      "/home/u/Pictures",
      "/home/u/Public",
      "/home/u/Videos",
      "/opt/tarnwell",
      "/tmp",
      "/home/u/.config/io.tarnwell.app",
      "/home/u/.local/share/io.tarnwell.app",
      "/home/u/.local/share/io.tarnwell.app",
      "/home/u/.cache/io.tarnwell.app",
      "/home/u/.local/share/io.tarnwell.app/logs",
      "/home/u/Desktop",
      "/home/u/.local/bin",
      "/home/u/.local/share/fonts",
      "/home/u",
      "/run/user/1000",
      "/home/u/Templates",
  };
  // Codes are cast straight to BaseDirectory, so every value in 1..kLastBaseDirectory must be a
  // valid enumerator; 0 is not tried.
  for (std::uint16_t code = 1; code <= kLastBaseDirectory; ++code) {
    EXPECT_EQ(resolved(PathRules::Posix, lookup, static_cast<BaseDirectory>(code)),
              expected[code - 1])
        << code;
  }
  // Each `..` becomes its own `_up_`: two parents give two segments under the executable folder.
  EXPECT_EQ(resolved(PathRules::Posix, lookup, BaseDirectory::Resource, "../../x"),
            "/opt/tarnwell/_up_/_up_/x");
  // With an empty lookup, a folder the system does not give is an error, not an empty path.
  EXPECT_EQ(resolved(PathRules::Posix, lookup_in({}), BaseDirectory::Desktop),
            "error: unknown path");
}

}  // namespace
}  // namespace tarnwell::commands::path
