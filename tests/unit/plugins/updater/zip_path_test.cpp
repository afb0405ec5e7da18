/*
 * Pins is_contained_relative_path: relative paths are accepted, including "." components and names
 * that merely contain dots such as "a..b". Empty, rooted, drive-prefixed and any path with a ".."
 * component are refused, even "a/../b", which ends inside, and with either slash as separator.
 */
#include <gtest/gtest.h>

#include "plugins/updater/zip_extract.h"

namespace tarnwell::updater {
namespace {

TEST(ContainedRelativePath, AcceptsPathsThatStayInside) {
  for (const char* path :
       {"setup.exe", "sub/setup.exe", "./a", "a/./b", "dir/", "a..b", "..a", "a/b../c"}) {
    EXPECT_TRUE(is_contained_relative_path(path)) << path;
  }
}

TEST(ContainedRelativePath, RefusesAbsoluteAndClimbingPaths) {
  for (const char* path :
       {"", "/etc/passwd", "\\evil.exe", "C:evil.exe", "C:\\evil.exe", "..", "../evil.exe",
        "sub/../../evil.exe", "sub/..", "sub\\..\\..\\evil.exe", "a/../b"}) {
    EXPECT_FALSE(is_contained_relative_path(path)) << path;
  }
}

}  // namespace
}  // namespace tarnwell::updater
