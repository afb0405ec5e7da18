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
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3",
                           " 1.2.3", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b",
                           "1.2.3+a+b", "18446744073709551616.0.0", "a.b.c"}) {
    EXPECT_FALSE(parse_semver(text).ok()) << text;
  }
}

SemVer parsed(const char* text) {
  auto v = parse_semver(text);
  EXPECT_TRUE(v.ok()) << text << ": " << v.error().message;
  return v.ok() ? *v : SemVer{};
}

// Each row ranks strictly below the next one in the same group; the checks run both ways so that
// a comparison that is not antisymmetric shows up too.
TEST(CompareSemVer, RanksStrictlyInTheReleaseOrder) {
  const std::vector<std::vector<const char*>> chains = {
      // The core numbers, as numbers (not as texts).
      {"0.1.0", "0.1.1", "0.2.0", "0.10.0", "1.0.0", "2.0.0", "10.0.0"},
      {"1.9.9", "1.10.0"},
      // A pre-release ranks below its release and above the previous patch.
      {"0.1.0", "0.1.1-rc.1", "0.1.1"},
      {"0.1.0-rc.1", "0.1.0"},
      // Numeric identifiers: digit count first, then digit by digit.
      {"1.0.0-2", "1.0.0-9", "1.0.0-10", "1.0.0-11", "1.0.0-100"},
      // Numeric below alphanumeric, alphanumerics byte by byte (upper case sorts before lower).
      {"1.0.0-999", "1.0.0-A", "1.0.0-Z", "1.0.0-a", "1.0.0-alpha", "1.0.0-alpha0", "1.0.0-b"},
      {"1.0.0-1a", "1.0.0-a"},
      // The shorter list ranks lower.
      {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.1.0", "1.0.0-alpha.beta", "1.0.0-beta",
       "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"},
      // Build metadata counts: none ranks below any.
      {"0.1.0", "0.1.0+0", "0.1.0+1"},
      {"0.1.0-rc.1", "0.1.0-rc.1+1", "0.1.0"},
      {"0.1.0+9", "0.1.0+10"},
      // Leading zeros: the value decides, then fewer leading zeros rank lower.
      {"1.0.0+1", "1.0.0+01", "1.0.0+001", "1.0.0+2", "1.0.0+002", "1.0.0+10"},
      {"1.0.0+0", "1.0.0+00"},
      {"1.0.0+999", "1.0.0+build", "1.0.0+build.1", "1.0.0+build.a", "1.0.0+buildb"},
      {"1.0.0+0001a", "1.0.0+1a"},
      // Build metadata never outweighs a difference earlier on.
      {"1.0.0-rc.1+zzz", "1.0.0-rc.2", "1.0.0+000", "1.0.1"},
  };
  for (const auto& chain : chains) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      for (std::size_t j = i + 1; j < chain.size(); ++j) {
        SemVer lower = parsed(chain[i]);
        SemVer higher = parsed(chain[j]);
        EXPECT_TRUE(compare_semver(lower, higher) < 0) << chain[i] << " < " << chain[j];
        EXPECT_TRUE(compare_semver(higher, lower) > 0) << chain[j] << " > " << chain[i];
      }
    }
  }
}

TEST(CompareSemVer, EqualOnlyWhenEveryIdentifierMatches) {
  for (const char* text : {"0.1.0", "1.2.3-rc.1", "1.2.3+007", "1.2.3-a.1+b.02"}) {
    EXPECT_TRUE(compare_semver(parsed(text), parsed(text)) == 0) << text;
  }
  EXPECT_FALSE(compare_semver(parsed("1.0.0+1"), parsed("1.0.0+01")) == 0);
}

}  // namespace
}  // namespace tarnwell
