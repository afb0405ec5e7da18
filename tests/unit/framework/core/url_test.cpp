#include "framework/core/url.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell {
namespace {

struct HrefCase {
  const char* input;
  const char* href;  // nullptr: the parse fails
};

class UrlHrefTest : public testing::TestWithParam<HrefCase> {};

TEST_P(UrlHrefTest, SerialisesAsTheStandardSays) {
  const HrefCase& c = GetParam();
  Result<Url> url = parse_url(c.input);
  if (c.href == nullptr) {
    EXPECT_FALSE(url.ok()) << c.input << " parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.ok()) << c.input << ": " << url.error().message;
  EXPECT_EQ(url->href(), c.href) << c.input;
  // Serialising is idempotent: the href parses back to the same URL.
  Result<Url> again = parse_url(url->href());
  ASSERT_TRUE(again.ok()) << url->href();
  EXPECT_EQ(again->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlHrefTest,
    testing::Values(
        HrefCase{"https://tarnwell.io", "https://tarnwell.io/"},
        HrefCase{"HTTPS://TarnWell.IO:443/A/b?Q=1#F", "https://tarnwell.io/A/b?Q=1#F"},
        HrefCase{"  \t https://tar\nnwell.io/x \r\n", "https://tarnwell.io/x"},
        HrefCase{"http://example.com:80/", "http://example.com/"},
        HrefCase{"http://example.com:0080/", "http://example.com/"},
        HrefCase{"http://example.com:8080/", "http://example.com:8080/"},
        HrefCase{"https://example.com:80/", "https://example.com:80/"},
        HrefCase{"http://example.com:/", "http://example.com/"},
        HrefCase{"http://example.com:65536/", nullptr}, HrefCase{"http://example.com:8a/", nullptr},
        HrefCase{"http://a/b/c/./../d/%2e/%2E%2e/e", "http://a/b/e"},
        HrefCase{"http://a/b/..", "http://a/"}, HrefCase{"http://a/b/.", "http://a/b/"},
        HrefCase{"http:\\\\a\\b\\c", "http://a/b/c"},
        HrefCase{"http:example.com/x", "http://example.com/x"},
        HrefCase{"http:////example.com", "http://example.com/"}, HrefCase{"http:///x", "http://x/"},
        HrefCase{"http://a/ sp\"<>`{}^?q 'x\"#f `<",
                 "http://a/%20sp%22%3C%3E%60%7B%7D%5E?q%20%27x%22#f%20%60%3C"},
        HrefCase{"foo://a/?q 'x", "foo://a/?q%20'x"},
        HrefCase{"http://user:pa:ss@host/", "http://user:pa%3Ass@host/"},
        HrefCase{"http://a@b@host/", "http://a%40b@host/"},
        HrefCase{"http://:pass@host/", "http://:pass@host/"},
        HrefCase{"http://user:@host/", "http://user@host/"}, HrefCase{"http://user@/", nullptr},
        HrefCase{"http://@/", nullptr}, HrefCase{"http://", nullptr},
        HrefCase{"http://:80/", nullptr}, HrefCase{"http://ex ample.com/", nullptr},
        HrefCase{"http://ex%41mple.com/", "http://example.com/"},
        HrefCase{"http://ex%25ample.com/", nullptr}, HrefCase{"http://a<b/", nullptr},
        HrefCase{"http://192.168.0.1/", "http://192.168.0.1/"},
        HrefCase{"http://0x7f.1/", "http://127.0.0.1/"},
        HrefCase{"http://0177.0.0.1/", "http://127.0.0.1/"},
        HrefCase{"http://2130706433/", "http://127.0.0.1/"},
        HrefCase{"http://1.2.3.4./", "http://1.2.3.4/"}, HrefCase{"http://256.0.0.1/", nullptr},
        HrefCase{"http://1.2.3.4.5/", nullptr}, HrefCase{"http://foo.0x/", nullptr},
        HrefCase{"http://foo.09/", nullptr}, HrefCase{"http://1.2.3.a/", "http://1.2.3.a/"},
        HrefCase{"http://[::1]:8080/", "http://[::1]:8080/"},
        HrefCase{"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        HrefCase{"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        HrefCase{"http://[1:0::0:0:3]/", "http://[1::3]/"},
        HrefCase{"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        HrefCase{"http://[ABCD::]/", "http://[abcd::]/"},
        HrefCase{"http://[1:2:3:4:5:6:7:8:9]/", nullptr}, HrefCase{"http://[::1/", nullptr},
        HrefCase{"http://[1::2::3]/", nullptr}, HrefCase{"http://[::1.2.3.04]/", nullptr},
        HrefCase{"http://B\xC3\xBC"
                 "cher.example/",
                 "http://xn--bcher-kva.example/"},
        HrefCase{"http://faß.de/", "http://xn--fa-hia.de/"},
        HrefCase{"http://XN--BCHER-KVA.example/", "http://xn--bcher-kva.example/"},
        HrefCase{"http://xn--/", nullptr},
        HrefCase{"http://-foo-.example/", "http://-foo-.example/"},
        HrefCase{"http://a..b/", "http://a..b/"},
        HrefCase{"http://\xEF\xBC\xA1.com/", "http://a.com/"}, HrefCase{"http://\xFF/", nullptr},
        HrefCase{"file:///C:/x/../..", "file:///C:/"}, HrefCase{"file://C|/x", "file:///C:/x"},
        HrefCase{"file://localhost/etc/x", "file:///etc/x"},
        HrefCase{"file://Host/share", "file://host/share"}, HrefCase{"file:x", "file:///x"},
        HrefCase{"file:/x", "file:///x"}, HrefCase{"file:", "file:///"},
        HrefCase{"mailto:Joe@Example.com", "mailto:Joe@Example.com"},
        HrefCase{"javascript:alert( 1 )", "javascript:alert( 1 )"},
        HrefCase{"data:text/plain,a b ?c", "data:text/plain,a b%20?c"},
        HrefCase{"sc:\xC3\xA9", "sc:%C3%A9"}, HrefCase{"foo://Host:99/p", "foo://Host:99/p"},
        HrefCase{"foo://", "foo://"}, HrefCase{"foo:///x", "foo:///x"},
        HrefCase{"foo://h/a/../b", "foo://h/b"}, HrefCase{"foo:/.//p", "foo:/.//p"},
        HrefCase{"foo://ho st/", nullptr}, HrefCase{"foo://h%C3%A9/", "foo://h%C3%A9/"},
        HrefCase{"tarnwell://localhost/index.html", "tarnwell://localhost/index.html"},
        HrefCase{"ipc://localhost/plugin%3Aapp%7Cversion",
                 "ipc://localhost/plugin%3Aapp%7Cversion"},
        HrefCase{"https://x/\xC3\xA9?\xC3\xA9#\xC3\xA9", "https://x/%C3%A9?%C3%A9#%C3%A9"},
        HrefCase{"https://x/\xFF", "https://x/%EF%BF%BD"}, HrefCase{"//example.com/", nullptr},
        HrefCase{"/path", nullptr}, HrefCase{"1http://x/", nullptr}, HrefCase{"", nullptr}));

TEST(UrlTest, ComponentsOfASpecialUrl) {
  Result<Url> url = parse_url("https://u:p@Sub.Tarnwell.io:8443/a/b?x=1#top");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "sub.tarnwell.io");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/a/b");
  EXPECT_EQ(url->query, "x=1");
  EXPECT_EQ(url->fragment, "top");
}

TEST(UrlTest, EmptyQueryAndFragmentAreKeptApartFromAbsentOnes) {
  Result<Url> url = parse_url("https://a/?#");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->query, "");
  EXPECT_EQ(url->fragment, "");
  Result<Url> plain = parse_url("https://a/");
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->query.has_value());
  EXPECT_FALSE(plain->fragment.has_value());
}

TEST(UrlTest, OpaqueUrlHasNoHost) {
  Result<Url> url = parse_url("mailto:x");
  ASSERT_TRUE(url.ok());
  EXPECT_FALSE(url->host.has_value());
  EXPECT_EQ(url->path, "x");
}

TEST(UrlTest, Origins) {
  struct Case {
    const char* input;
    const char* origin;
  };
  for (const Case& c :
       {Case{"https://tarnwell.io/a?b#c", "https://tarnwell.io"},
        Case{"http://tarnwell.io:8080/", "http://tarnwell.io:8080"},
        Case{"wss://x:443/", "wss://x"}, Case{"blob:https://a.b/uuid", "https://a.b"},
        Case{"blob:ftp://a.b/uuid", "null"}, Case{"file:///etc", "null"},
        Case{"tarnwell://localhost/", "null"}, Case{"mailto:a@b", "null"}}) {
    Result<Url> url = parse_url(c.input);
    ASSERT_TRUE(url.ok()) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
  }
}

TEST(UrlTest, FailureTextsNameTheProblem) {
  EXPECT_EQ(parse_url("/x").error().message, "relative URL without a base");
  EXPECT_EQ(parse_url("http://a:99999/").error().message, "invalid port number");
  EXPECT_EQ(parse_url("http://?x").error().message, "empty host");
  EXPECT_EQ(parse_url("http://[::g]/").error().message, "invalid IPv6 address");
}

TEST(UrlPartsTest, HostParser) {
  EXPECT_EQ(url::parse_host("ExAmple.COM", false).value(), "example.com");
  EXPECT_EQ(url::parse_host("ExAmple.COM", true).value(), "ExAmple.COM");
  EXPECT_FALSE(url::parse_host("a b", true).ok());
  EXPECT_EQ(url::parse_host("[::]", false).value(), "[::]");
  EXPECT_EQ(url::parse_host("0x100", false).value(), "0.0.1.0");
}

TEST(UrlPartsTest, CanonicalPath) {
  EXPECT_EQ(url::canonical_path("/a/./b/../c d?#", true), "/a/c%20d%3F%23");
  EXPECT_EQ(url::canonical_path("", true), "/");
  EXPECT_EQ(url::canonical_path("", false), "");
  EXPECT_EQ(url::canonical_path("\\a\\b", true), "/a/b");
  EXPECT_EQ(url::canonical_path("\\a\\b", false), "/\\a\\b");
}

// The memo parses a text once while it repeats, and again once another came between.
TEST(UrlMemoTest, KeepsTheLastParse) {
  UrlMemo memo;
  EXPECT_EQ(memo.parsed(""), nullptr);
  const auto first = memo.parsed("https://tarnwell.io/app");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->host, "tarnwell.io");
  EXPECT_EQ(memo.parsed("https://tarnwell.io/app"), first);
  EXPECT_EQ(memo.parsed("not a url"), nullptr);
  const auto again = memo.parsed("https://tarnwell.io/app");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again, *first);
}

}  // namespace
}  // namespace tarnwell
