/*
 * Table tests for the text path functions, run under Windows and POSIX rules: normalize, join,
 * dirname, extname, basename, is_absolute, resolve and resource_relative. Each function takes the
 * rules first. The ones that can fail return a Result, which shown turns into the value or "error:
 * " plus the message, so a single expected column holds both outcomes.
 */
#include "framework/commands/path/path_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwell::commands::path {
namespace {

constexpr PathRules kWindows = PathRules::Windows;
constexpr PathRules kPosix = PathRules::Posix;

// A reply as text: the value, or "error: " and the error.
std::string shown(const Result<std::string>& reply) {
  // A failed Result becomes "error: " followed by its message, so it can be compared as text.
  return reply ? *reply : "error: " + reply.error().message;
}

struct TextCase {
  PathRules rules;
  std::string path;
  std::string expected;
};

TEST(PathRules, Normalize) {
  const TextCase cases[] = {
      {kWindows, "a/./b/../c/", R"(a\c\)"},
      {kWindows, "..", ".."},
      {kWindows, ".", "."},
      {kWindows, "", ""},
      {kWindows, "../../a", "a"},  // ".." above the start removes nothing
      {kWindows, R"(C:\a\..\..)", R"(C:\)"},
      {kWindows, "C:/x//y", R"(C:\x\y)"},
      {kWindows, "/a", R"(\a)"},
      {kWindows, "C:name", R"(C:\name)"},
      {kWindows, R"(\\server\share\a\..\b)", R"(\\server\share\b)"},
      {kWindows, R"(\\?\C:\a\.\b)", R"(C:\a\b)"},                // the verbatim prefix goes
      {kWindows, R"(\\?\C:\a\con.txt)", R"(\\?\C:\a\con.txt)"},  // a device name keeps it
      {kWindows, R"(\\?\C:\a\b.)", R"(\\?\C:\a\b.)"},            // so does a trailing dot
      {kWindows, R"(\\?\UNC\server\share\a)", R"(\\?\UNC\server\share\a)"},
      {kPosix, "a/./b/../c/", "a/c/"},
      {kPosix, "/a/../..", "/"},
      {kPosix, "..", ".."},
      {kPosix, ".", "."},
      {kPosix, "", ""},
      {kPosix, R"(a\b)", R"(a\b)"},  // one name
  };
  // The input path is printed on failure.
  for (const TextCase& c : cases) EXPECT_EQ(normalize(c.rules, c.path), c.expected) << c.path;
}

TEST(PathRules, Join) {
  struct Case {
    PathRules rules;
    std::vector<std::string> paths;
    std::string expected;
  };
  // An empty list joins to "." and empty parts are skipped. The result is normalized, so C:\x, ..,
  // y gives C:\y.
  const Case cases[] = {
      {kWindows, {"a", "b"}, R"(a\b)"},     {kWindows, {}, "."},
      {kWindows, {"a", "", "b"}, R"(a\b)"}, {kWindows, {R"(C:\x)", "..", "y"}, R"(C:\y)"},
      {kWindows, {"a/", "/b"}, R"(a\b)"},   {kWindows, {"..", ".."}, "."},
      {kPosix, {"a", "b"}, "a/b"},          {kPosix, {}, "."},
      {kPosix, {"a", "", "b"}, "a/b"},      {kPosix, {"/x", "../y/"}, "/y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join(c.rules, c.paths), c.expected) << testing::PrintToString(c.paths);
  }
}

TEST(PathRules, Dirname) {
  // A root, a bare drive, a share or an empty path has no parent. A single relative name has "" as
  // its parent, and the verbatim prefix is dropped from the answer.
  const TextCase cases[] = {
      {kWindows, R"(C:\)", "error: path does not have a parent"},
      {kWindows, "C:", "error: path does not have a parent"},
      {kWindows, R"(\\server\share)", "error: path does not have a parent"},
      {kWindows, "", "error: path does not have a parent"},
      {kWindows, R"(C:\a)", R"(C:\)"},
      {kWindows, "a", ""},
      {kWindows, "a/b/", "a"},
      {kWindows, R"(a\.\b)", "a"},
      {kWindows, "./a", "."},
      {kWindows, R"(\\server\share\x)", R"(\\server\share\)"},
      {kWindows, R"(\\?\C:\a\b)", R"(C:\a)"},
      {kPosix, "/", "error: path does not have a parent"},
      {kPosix, "", "error: path does not have a parent"},
      {kPosix, "a", ""},
      {kPosix, "/a", "/"},
      {kPosix, "/a/b/", "/a"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(shown(dirname(c.rules, c.path)), c.expected) << c.path;
}

TEST(PathRules, Extname) {
  for (PathRules rules : {kWindows, kPosix}) {
    // The same table holds under both rules. A name that only starts with a dot has no extension,
    // "a." has an empty one, only the last dot counts, and a trailing separator is ignored.
    const std::pair<std::string, std::string> cases[] = {
        {".bashrc", "error: path does not have an extension"},
        {"name", "error: path does not have an extension"},
        {"..", "error: path does not have an extension"},
        {"/", "error: path does not have an extension"},
        {"dir.d/file", "error: path does not have an extension"},
        {"a.", ""},
        {"a.tar.gz", "gz"},
        {"a/b.txt/", "txt"},
    };
    for (const auto& [path, expected] : cases) {
      EXPECT_EQ(shown(extname(rules, path)), expected) << path;
    }
  }
}

TEST(PathRules, Basename) {
  struct Case {
    PathRules rules;
    std::string path;
    std::optional<std::string> ext;
    std::string expected;
  };
  // ext is cut from the end of the last name. When ext equals the whole name the answer is "". An
  // absent ext leaves the name as it is, and "a/.." has no basename.
  const Case cases[] = {
      {kWindows, R"(C:\x\file.txt)", ".txt", "file"},
      {kWindows, "file.txt", "file.txt", ""},
      {kWindows, "x.TXT", ".txt", "x.TXT"},  // byte comparison
      {kWindows, "a/b/", std::nullopt, "b"},
      {kWindows, R"(C:\)", std::nullopt, "error: path does not have a basename"},
      {kWindows, "a/..", std::nullopt, "error: path does not have a basename"},
      {kPosix, "/x/file.txt", ".txt", "file"},
      {kPosix, "file.txt", "file.txt", ""},
      {kPosix, "/", std::nullopt, "error: path does not have a basename"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(basename(c.rules, c.path, c.ext)), c.expected) << c.path;
  }
}

TEST(PathRules, IsAbsolute) {
  // Under Windows rules, absolute means a drive with a root, a full share, or a verbatim prefix.
  // "\x" and "/x" are rooted but not absolute. Under POSIX, only a leading slash counts.
  const std::pair<std::string, bool> windows[] = {
      {R"(C:\x)", true},
      {"C:/x", true},
      {R"(\\server\share)", true},
      {R"(\\server\share\x)", true},
      {R"(\\?\C:\x)", true},
      {R"(\x)", false},
      {"C:x", false},
      {"x", false},
      {"/x", false},
      {R"(\\name)", false},  // no share: no prefix at all
  };
  for (const auto& [path, expected] : windows)
    EXPECT_EQ(is_absolute(kWindows, path), expected) << path;
  const std::pair<std::string, bool> posix[] = {{"/x", true}, {"x", false}, {R"(C:\x)", false}};
  for (const auto& [path, expected] : posix) EXPECT_EQ(is_absolute(kPosix, path), expected) << path;
}

TEST(PathRules, ResolveAppendsToTheCurrentFolder) {
  struct Case {
    PathRules rules;
    std::string current;
    std::vector<std::string> paths;
    std::string expected;
  };
  // Parts apply to current in order. An absolute part replaces everything before it, a rooted part
  // keeps only the current drive, and the result is normalized, so "../.." from /work stops at /.
  const Case cases[] = {
      {kWindows, R"(C:\work)", {}, R"(C:\work)"},
      {kWindows, R"(C:\work)", {"a", "..", "b"}, R"(C:\work\b)"},
      {kWindows, R"(C:\work)", {R"(D:\x)", "y"}, R"(D:\x\y)"},
      {kWindows, R"(C:\work)", {R"(\top)"}, R"(C:\top)"},  // a root keeps the drive
      {kWindows, R"(C:\work)", {R"(\\?\C:\v)", "..", "w"}, R"(C:\w)"},
      {kPosix, "/work", {}, "/work"},
      {kPosix, "/work", {"a", "/etc", "b"}, "/etc/b"},
      {kPosix, "/work", {"../.."}, "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve(c.rules, c.current, c.paths), c.expected) << testing::PrintToString(c.paths);
  }
}

TEST(PathRules, ResourcePathsCannotClimbOut) {
  // A ".." becomes _up_, and a root or drive becomes _root_, so the result holds neither ".." nor
  // a root.
  const TextCase cases[] = {
      {kWindows, "../name", R"(_up_\name)"},
      {kWindows, "/a", R"(_root_\a)"},
      {kWindows, R"(C:\x)", R"(_root_\x)"},  // the drive goes
      {kWindows, "./a/./b", R"(a\b)"},
      {kPosix, "../name", "_up_/name"},
      {kPosix, "/etc/passwd", "_root_/etc/passwd"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(resource_relative(c.rules, c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace tarnwell::commands::path
