/*
 * Checks that LabelGlob patterns match whole labels case-sensitively, with `*` crossing `/` and
 * leading dots, `?` taking exactly one character, bracket classes with `!` negation and ranges,
 * and backslash escapes. A NUL byte makes a pattern fail to compile, and a label holding one never
 * matches.
 */
#include <gtest/gtest.h>

#include "framework/acl/label_glob.h"

namespace tarnwell::acl {
namespace {

TEST(LabelGlobTest, MatchesWholeLabelsCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},    {"main", "Main", false},    {"main", "main2", false},
      {"main", "xmain", false},  {"main", "", false},        {"*", "", true},
      {"*", "a/b", true},        {"*", ".hidden", true},     {"win-*", "win-1/2", true},
      {"win-*", "wIn-1", false}, {"m?in", "main", true},     {"m?in", "min", false},
      {"[mn]ain", "nain", true}, {"[!m]ain", "main", false}, {"[a-c]*", "b/x", true},
      {"\\*", "*", true},        {"\\*", "a", false},        {"*.pop", "x.pop", true},
  };
  for (const Case& c : cases) {
    // Every pattern in the table is expected to compile, so the test reads value() directly
    // instead of checking ok() first.
    LabelGlob glob = LabelGlob::compile(c.pattern).value();
    EXPECT_EQ(glob.matches(c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

TEST(LabelGlobTest, NulBytesAreMalformed) {
  // The explicit length 3 keeps the embedded NUL; a plain C string would end at it and compile as
  // just "a".
  EXPECT_FALSE(LabelGlob::compile(std::string_view("a\0b", 3)).ok());
  // The length 6 keeps "\0x" in the label, which would otherwise be cut to "main" and match.
  EXPECT_FALSE(LabelGlob::compile("main").value().matches(std::string("main\0x", 6)));
}

}  // namespace
}  // namespace tarnwell::acl
