/*
 * Tests parse_semver: a full version with pre-release and build parts must parse into its fields
 * and print back unchanged, and malformed texts must fail.
 */
#include "framework/core/semver.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

TEST(ParseSemVer, AcceptsTheFullGrammar) {
  auto v = parse_semver("1.20.3-rc.1.x-y+build.007");
  ASSERT_TRUE(v.ok()) << v.error().message;
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "007"}));
  EXPECT_EQ(v->to_string(), "1.20.3-rc.1.x-y+build.007");
}

TEST(ParseSemVer, RefusesMalformedTexts) {
  // Leading zeros are refused in the core and in numeric pre-release identifiers but allowed in
  // build ones; 18446744073709551616 is one past the largest 64-bit unsigned value.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3", " 1.2.3",
                           "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b", "1.2.3+a+b",
                           "18446744073709551616.0.0", "a.b.c"}) {
    EXPECT_FALSE(parse_semver(text).ok()) << text;
  }
}

}  // namespace
}  // namespace tarnwell
