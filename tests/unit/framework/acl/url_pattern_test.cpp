/*
 * Tests UrlPattern against the behaviour of the URL Pattern standard. A table-driven test compiles
 * each pattern string and checks test() against a URL. parse_constructor_string is checked for how
 * it splits a pattern string into the eight UrlPatternInit components. Other tests check that
 * malformed patterns are refused and that ignore_case reaches the path, search and hash.
 * RemoteOriginPattern compiles an origin string into a pattern that accepts any path on that
 * origin and is matched against URLs already parsed by parse_url.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/acl/permissions.h"
#include "framework/acl/url_pattern.h"

namespace tarnwell::acl {

// gtest finds PrintTo through argument-dependent lookup, so it has to sit in UrlPatternInit's own
// namespace rather than the unnamed one. Present components print quoted and absent ones print as
// "-", so an empty string "" stays distinguishable from an absent component.
void PrintTo(const UrlPatternInit& init, std::ostream* os) {
  for (const std::optional<std::string>* c :
       {&init.protocol, &init.username, &init.password, &init.hostname, &init.port, &init.pathname,
        &init.search, &init.hash}) {
    *os << (c->has_value() ? "\"" + **c + "\"" : std::string("-")) << " ";
  }
}

namespace {

struct MatchCase {
  const char* pattern;
  const char* url;
  bool matches;
};

// Each MatchCase becomes its own test instance, so a failing pair is reported by itself.
class UrlPatternMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatchTest, FollowsTheStandard) {
  const MatchCase& c = GetParam();
  Result<UrlPattern> pattern = UrlPattern::create(c.pattern);
  // A pattern that fails to compile stops that case here with the error message, instead of
  // showing up as a wrong match result.
  ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error().message;
  EXPECT_EQ(pattern->test(std::string_view(c.url)), c.matches) << c.pattern << " vs " << c.url;
}

// Each pair mirrors a rule of the standard. Named groups take one segment unless a modifier widens
// them, a wildcard crosses segments and dots, a port left out means only the scheme's default
// port, scheme and host compare without case while the path does not, and escaped or
// percent-encoded characters compare equal to their URL forms.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPatternMatchTest,
    testing::Values(
        // Named groups: one path segment each.
        MatchCase{"https://example.com/foo/:bar", "https://example.com/foo/baz", true},
        MatchCase{"https://example.com/foo/:bar", "https://example.com/foo/baz/qux", false},
        MatchCase{"https://example.com/foo/:bar", "https://example.com/foo/", false},
        MatchCase{"https://example.com/foo/:bar?", "https://example.com/foo", true},
        MatchCase{"https://example.com/foo/:bar?", "https://example.com/foo/x", true},
        MatchCase{"https://example.com/foo/:bar?", "https://example.com/foo/", false},
        MatchCase{"https://example.com/:path*", "https://example.com/a/b/c", true},
        MatchCase{"https://example.com/:path*", "https://example.com/", false},
        MatchCase{"https://example.com/:path+", "https://example.com/a", true},
        MatchCase{"https://example.com/:id(\\d+)+", "https://example.com/1/22/333", true},
        MatchCase{"https://example.com/:id(\\d+)+", "https://example.com/1/a", false},
        MatchCase{"https://example.com/foo/(\\d+)", "https://example.com/foo/123", true},
        MatchCase{"https://example.com/foo/(\\d+)", "https://example.com/foo/abc", false},
        // Wildcards.
        MatchCase{"https://example.com/*", "https://example.com/", true},
        MatchCase{"https://example.com/*", "https://example.com/a/b?q#h", true},
        MatchCase{"*://example.com/*", "ftp://example.com/x", true},
        MatchCase{"*://example.com/*", "wss://example.com/x", true},
        MatchCase{"https://*.example.com/*", "https://a.b.example.com/", true},
        MatchCase{"https://*.example.com/*", "https://example.com/", false},
        MatchCase{"https://*.example.com/*", "https://notexample.com/", false},
        MatchCase{"https://:sub.example.com/*", "https://a.example.com/", true},
        MatchCase{"https://:sub.example.com/*", "https://a.b.example.com/", false},
        MatchCase{"https://example.com/foo?*", "https://example.com/foo?x=1", true},
        // Absent components after the path match everything; a path given is exact.
        MatchCase{"https://example.com/x", "https://example.com/x?q=1#h", true},
        MatchCase{"https://example.com/x", "https://example.com/x/", false},
        MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=1", true},
        MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=2", false},
        MatchCase{"https://example.com/x?q=1", "https://example.com/x", false},
        MatchCase{"https://example.com/x#top", "https://example.com/x#top", true},
        MatchCase{"https://example.com/x#top", "https://example.com/x#bottom", false},
        // Default ports: a named host without a port means the default port only.
        MatchCase{"https://example.com/*", "https://example.com:443/", true},
        MatchCase{"https://example.com/*", "https://example.com:8443/", false},
        MatchCase{"https://example.com:443/*", "https://example.com/", true},
        MatchCase{"http://example.com:8080/*", "http://example.com:8080/x", true},
        MatchCase{"http://example.com:8080/*", "http://example.com/x", false},
        MatchCase{"http://example.com:*/*", "http://example.com:1234/x", true},
        // Case: scheme and host are canonicalised, the path is not.
        MatchCase{"HTTPS://EXAMPLE.com/A", "https://example.com/A", true},
        MatchCase{"HTTPS://EXAMPLE.com/A", "https://example.com/a", false},
        MatchCase{"https://B\xC3\x9C"
                  "CHER.example/*",
                  "https://xn--bcher-kva.example/", true},
        // Escaped and encoded characters.
        MatchCase{"https://example.com/a\\:b", "https://example.com/a:b", true},
        MatchCase{"https://example.com/\\*", "https://example.com/*", true},
        MatchCase{"https://example.com/\\*", "https://example.com/x", false},
        MatchCase{"https://example.com/a b", "https://example.com/a%20b", true},
        MatchCase{"https://example.com/a b", "https://example.com/a b", true},
        MatchCase{"https://example.com/{foo}?", "https://example.com/", true},
        MatchCase{"https://example.com/{foo}?", "https://example.com/foo", true},
        MatchCase{"https://example.com/{foo}?", "https://example.com/bar", false},
        MatchCase{"https://example.com/(a|b)", "https://example.com/b", true},
        MatchCase{"http://[\\:\\:1]/*", "http://[::1]/x", true},
        MatchCase{"http://[\\:\\:1]/*", "http://[::2]/x", false},
        // Ill-formed UTF-8 in a pattern reads as the URL parser reads it: F5 starts no sequence
        // (three U+FFFD, not U+5000), and a cut-off sequence is one U+FFFD.
        MatchCase{"https://example.com/\xF5\x80\x80",
                  "https://example.com/%EF%BF%BD%EF%BF%BD%EF%BF%BD", true},
        MatchCase{"https://example.com/\xF5\x80\x80", "https://example.com/%E5%80%80", false},
        MatchCase{"https://example.com/\xE2\x82", "https://example.com/\xE2\x82", true},
        MatchCase{"https://example.com/\xE2\x82", "https://example.com/%EF%BF%BD", true},
        // Credentials.
        MatchCase{"https://alice@example.com/*", "https://alice@example.com/x", true},
        MatchCase{"https://alice@example.com/*", "https://bob@example.com/x", false},
        MatchCase{"https://example.com/*", "https://bob:pw@example.com/x", true},
        // Non-special schemes keep an opaque pathname.
        MatchCase{"data\\:text/*", "data:text/plain,hi", true},
        MatchCase{"data\\:text/*", "data:image/png,x", false},
        // Unescaped, ":text" is a named group and the string has no protocol.
        MatchCase{"tarnwell://localhost/*", "tarnwell://localhost/index.html", true},
        // Inputs that are no URL match nothing.
        MatchCase{"https://example.com/*", "not a url", false}));

// {} in init marks a component the constructor string leaves absent, while "" marks one set to
// empty.
struct InitCase {
  const char* text;
  UrlPatternInit init;
};

TEST(UrlPatternTest, ConstructorStringComponents) {
  const InitCase cases[] = {
      {"https://tarnwell.io", {"https", {}, {}, "tarnwell.io", "", {}, {}, {}}},
      {"https://*.tarnwell.io", {"https", {}, {}, "*.tarnwell.io", "", {}, {}, {}}},
      {"https://u\\:p@h:8080/p/a?q=1#f", {"https", "u", "p", "h", "8080", "/p/a", "q=1", "f"}},
      {"https://example.com?q", {"https", {}, {}, "example.com", "", "/", "q", {}}},
      {"https://example.com#h", {"https", {}, {}, "example.com", "", "/", "", "h"}},
      {"foo://example.com#h", {"foo", {}, {}, "example.com", "", "", "", "h"}},
      {"https://example.com/:id?", {"https", {}, {}, "example.com", "", "/:id?", {}, {}}},
      {"mailto\\:someone", {"mailto", {}, {}, "", "", "someone", {}, {}}},
      {"data:text/*", {{}, {}, {}, {}, {}, "data:text/*", {}, {}}},
      {"/just/a/path", {{}, {}, {}, {}, {}, "/just/a/path", {}, {}}},
  };
  for (const InitCase& c : cases) {
    Result<UrlPatternInit> init = parse_constructor_string(c.text);
    ASSERT_TRUE(init.ok()) << c.text;
    EXPECT_EQ(init.value(), c.init) << c.text;
  }
}

TEST(UrlPatternTest, MalformedPatternsFail) {
  // One failure per text: an unclosed group, a repeated group name, a space in a host, a port
  // above 65535, a path with no protocol, an unclosed regexp, a reversed quantifier range,
  // parentheses nested in a group, an unclosed brace, and a colon with no name.
  for (const char* text :
       {"https://example.com/(", "https://example.com/:a/:a", "https://exa mple.com",
        "https://example.com:99999", "/no/protocol", "https://example.com/([a-z]+",
        "https://example.com/(a{2,1})", "https://example.com/((x))", "https://example.com/{a",
        "https://example.com/:"}) {
    EXPECT_FALSE(UrlPattern::create(text).ok()) << text;
  }
}

// Without ignore_case, path, search and hash compare case-sensitively (compare "/A" vs "/a" in the
// table); here all three differ in case from the pattern and still match.
TEST(UrlPatternTest, IgnoreCaseCoversPathSearchAndHash) {
  Result<UrlPattern> pattern =
      UrlPattern::create("https://example.com/Foo?Q#H", {.ignore_case = true});
  ASSERT_TRUE(pattern.ok());
  EXPECT_TRUE(pattern->test(std::string_view("https://example.com/fOO?q#h")));
}

struct OriginCase {
  const char* url;
  // Each flag is the expected result for the pattern named after it.
  bool root;       // "https://tarnwell.io"
  bool subdomain;  // "https://*.tarnwell.io"
};

TEST(RemoteOriginPatternTest, TheTwoOriginsOfThisProgram) {
  RemoteOriginPattern root = RemoteOriginPattern::compile("https://tarnwell.io").value();
  RemoteOriginPattern sub = RemoteOriginPattern::compile("https://*.tarnwell.io").value();
  EXPECT_EQ(root.text(), "https://tarnwell.io");
  EXPECT_EQ(root.pattern().components().pathname, "*");
  EXPECT_EQ(root.pattern().components().search, "*");
  EXPECT_EQ(root.pattern().components().hash, "*");
  EXPECT_EQ(root.pattern().components().port, "");
  const OriginCase cases[] = {
      {"https://tarnwell.io", true, false},
      {"https://tarnwell.io/", true, false},
      {"https://tarnwell.io/deep/path/page.html?x=1&y=2#section", true, false},
      {"https://TARNWELL.io:443/", true, false},
      {"https://app.tarnwell.io/", false, true},
      {"https://a.b.tarnwell.io/x?y#z", false, true},
      {"http://tarnwell.io/", false, false},
      {"http://app.tarnwell.io/", false, false},
      {"https://tarnwell.io:8443/", false, false},
      {"https://app.tarnwell.io:8443/", false, false},
      {"https://eviltarnwell.io/", false, false},
      {"https://tarnwell.io.evil.example/", false, false},
      {"wss://tarnwell.io/", false, false},
      {"https://user@tarnwell.io/", true, false},
  };
  for (const OriginCase& c : cases) {
    // matches takes an already parsed Url, so every URL here must parse; value() on a parse
    // failure would break the test rather than count as a non-match.
    Url url = parse_url(c.url).value();
    EXPECT_EQ(root.matches(url), c.root) << c.url;
    EXPECT_EQ(sub.matches(url), c.subdomain) << c.url;
  }
}

TEST(RemoteOriginPatternTest, AnExplicitPathIsKept) {
  RemoteOriginPattern docs = RemoteOriginPattern::compile("https://tarnwell.io/docs/*").value();
  EXPECT_TRUE(docs.matches(parse_url("https://tarnwell.io/docs/a").value()));
  EXPECT_FALSE(docs.matches(parse_url("https://tarnwell.io/blog").value()));
}

}  // namespace
}  // namespace tarnwell::acl
