/*
 * These tests check how an app-scheme URL becomes a response: `request_path_of` takes the path
 * from the URL, `asset_candidate_keys` turns it into an ordered list of table keys, and
 * `answer_asset_request` tries those keys against an `AssetProvider` and picks the content type
 * with `asset_content_type`. The test tables are built with `brotli_compress` because the provider
 * stores compressed streams. `make_asset_protocol_handler` wraps the same answering in the
 * platform's request-and-callback form.
 */
#include "framework/assets/asset_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/assets/embedded_dist.h"
#include "tests/unit/framework/assets/brotli_fixture.h"

namespace tarnwell::assets {
namespace {

using testing::as_text;
using testing::brotli_compress;
using Keys = std::vector<std::string>;

// Each list is the path's own key, the same with ".html", the same with "/index.html", and
// "/index.html" as the last fallback. "/", "" and "//" all reduce to /index.html. "/docs//" shows
// the parts are built differently: the first key joins non-empty components ("/docs"), while the
// ".html" key extends the text left after dropping one slash ("/docs/.html").
TEST(AssetCandidateKeys, Table) {
  struct Case {
    const char* path;
    Keys keys;
  };
  const Case cases[] = {
      {"/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"/index.html", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"/a/b", {"/a/b", "/a/b.html", "/a/b/index.html", "/index.html"}},
      // Only one trailing "/" is dropped; empty parts are not path components.
      {"/docs/", {"/docs", "/docs.html", "/docs/index.html", "/index.html"}},
      {"/docs//", {"/docs", "/docs/.html", "/docs/index.html", "/index.html"}},
      {"//a//b", {"/a/b", "/a/b.html", "/a/b/index.html", "/index.html"}},
      {"/./a/./b", {"/a/b", "/a/b.html", "/a/b/index.html", "/index.html"}},
      {"//", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      // Percent escapes are decoded before the leading "/" is dropped.
      {"/a%20b", {"/a b", "/a b.html", "/a b/index.html", "/index.html"}},
      {"/a%2Fb", {"/a/b", "/a/b.html", "/a/b/index.html", "/index.html"}},
      {"/%2Findex.html",
       {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"/caf%C3%A9",
       {"/caf\xC3\xA9", "/caf\xC3\xA9.html", "/caf\xC3\xA9/index.html", "/index.html"}},
      {"/%zz%4", {"/%zz%4", "/%zz%4.html", "/%zz%4/index.html", "/index.html"}},
      {"/INDEX.HTML", {"/INDEX.HTML", "/INDEX.HTML.html", "/INDEX.HTML/index.html", "/index.html"}},
      // ".." is an ordinary component: keys name constant entries, never files.
      {"/../x", {"/../x", "/../x.html", "/../x/index.html", "/index.html"}},
      // A path of no components has no key of its own.
      {"/.", {"/..html", "/index.html", "/index.html"}},
      // Not UTF-8 once decoded: only the fallback page.
      {"/%FF", {"/index.html"}},
      {"/a%C3", {"/index.html"}},
      {"/%C0%AF", {"/index.html"}},
      {"/%ED%A0%80", {"/index.html"}},
  };
  // The path is printed on failure so the failing row can be told apart.
  for (const Case& c : cases) {
    EXPECT_EQ(asset_candidate_keys(c.path), c.keys) << c.path;
  }
}

// Query and fragment are cut off, even when they contain "/" and no path came before them; percent
// escapes are kept as they are here and decoded only later by `asset_candidate_keys`; text with no
// scheme gives an empty path.
TEST(RequestPathOf, Table) {
  struct Case {
    const char* url;
    const char* path;
  };
  const Case cases[] = {
      {"tarnwell://localhost/", "/"},
      {"tarnwell://localhost", ""},
      {"tarnwell://localhost/a/b?x=1#top", "/a/b"},
      {"tarnwell://localhost?x=/y", ""},
      {"tarnwell://localhost#/y", ""},
      {"tarnwell://localhost/a%20b", "/a%20b"},
      {"tarnwell:/index.html", "/index.html"},
      {"no scheme", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request_path_of(c.url), c.path) << c.url;
  }
}

// The type comes from the extension of the last component only and is case-sensitive; a dot in a
// directory name does not count, and anything unknown falls back to octet-stream.
TEST(AssetContentType, ByExtension) {
  EXPECT_EQ(asset_content_type("/index.html"), "text/html");
  EXPECT_EQ(asset_content_type("/app/main.js"), "text/javascript");
  EXPECT_EQ(asset_content_type("/style.css"), "text/css");
  EXPECT_EQ(asset_content_type("/a.b/README"), "application/octet-stream");
  EXPECT_EQ(asset_content_type("/index.HTML"), "application/octet-stream");
}

// Returns the value of the first header whose name matches exactly, case included, or nullopt,
// which then fails the comparison against the expected type.
std::optional<std::string> header(const platform::SchemeResponse& response,
                                  const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// The embedded table holds only /index.html, so every URL falls back to that page with status 200
// and text/html, including one whose decoded path climbs with "..", since keys never name files.
TEST(AppAssetProtocol, EveryPathIsAnsweredWithThePlaceholderPage) {
  AssetProvider provider(embedded_dist_assets());
  std::string page = as_text(provider.get("/index.html").value());
  for (const char* url :
       {"tarnwell://localhost/", "tarnwell://localhost", "tarnwell://localhost/index.html",
        "tarnwell://localhost/a/b", "tarnwell://localhost/a/b/", "tarnwell://localhost/x.css?v=2",
        "tarnwell://localhost/INDEX.HTML", "tarnwell://localhost/%2e%2e/%2e%2e/etc/passwd"}) {
    platform::SchemeResponse response = answer_asset_request(provider, url);
    EXPECT_EQ(response.status, 200) << url;
    EXPECT_EQ(header(response, "Content-Type"), "text/html") << url;
    EXPECT_EQ(as_text(response.body), page) << url;
  }
}

// A path that does not decode to UTF-8 still gets the fallback page, never an error status.
TEST(AppAssetProtocol, PathThatIsNotUtf8GetsThePlaceholderPage) {
  AssetProvider provider(embedded_dist_assets());
  platform::SchemeResponse response = answer_asset_request(provider, "tarnwell://localhost/%FF");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(as_text(response.body), as_text(provider.get("/index.html").value()));
}

// Each URL is answered by its first candidate key that exists and decompresses: "/docs" by its
// ".html" key, "/guide" and "/guide/" by "/guide/index.html", and unknown paths by the root index.
// The content type follows the key that answered, so "/docs" is served as text/html.
TEST(AppAssetProtocol, CandidatesAreTriedInOrder) {
  std::vector<std::uint8_t> docs = brotli_compress("docs page");
  std::vector<std::uint8_t> guide = brotli_compress("guide index");
  std::vector<std::uint8_t> script = brotli_compress("script");
  std::vector<std::uint8_t> broken = {0x1b, 0x00, 0x01};
  std::vector<std::uint8_t> broken_fallback = brotli_compress("broken fallback");
  std::vector<std::uint8_t> index = brotli_compress("root index");
  // The entries are listed in ascending key order, the order that `sorted_by_key` accepts.
  EmbeddedAsset assets[] = {
      {"/app.js", script},  {"/broken", broken},          {"/broken.html", broken_fallback},
      {"/docs.html", docs}, {"/guide/index.html", guide}, {"/index.html", index}};
  // The two empty lists are the global and per-page CSP hashes, which these tests do not use.
  AssetProvider provider(EmbeddedAssetTable{assets, {}, {}});

  struct Case {
    const char* url;
    const char* body;
    const char* type;
  };
  const Case cases[] = {
      {"tarnwell://localhost/docs", "docs page", "text/html"},
      {"tarnwell://localhost/docs.html", "docs page", "text/html"},
      {"tarnwell://localhost/guide", "guide index", "text/html"},
      {"tarnwell://localhost/guide/", "guide index", "text/html"},
      {"tarnwell://localhost/app.js", "script", "text/javascript"},
      // A stored stream that does not decompress counts as absent: the next candidate answers.
      {"tarnwell://localhost/broken", "broken fallback", "text/html"},
      {"tarnwell://localhost/nothing/here", "root index", "text/html"},
  };
  for (const Case& c : cases) {
    platform::SchemeResponse response = answer_asset_request(provider, c.url);
    EXPECT_EQ(response.status, 200) << c.url;
    EXPECT_EQ(as_text(response.body), c.body) << c.url;
    EXPECT_EQ(header(response, "Content-Type"), c.type) << c.url;
  }
}

// Without /index.html there is no fallback, so an unknown path is a 404, while a path with a
// candidate of its own is still answered.
TEST(AppAssetProtocol, WithoutAnIndexUnknownPathsAreNotFound) {
  std::vector<std::uint8_t> docs = brotli_compress("docs page");
  EmbeddedAsset assets[] = {{"/docs.html", docs}};
  AssetProvider provider(EmbeddedAssetTable{assets, {}, {}});
  EXPECT_EQ(answer_asset_request(provider, "tarnwell://localhost/").status, 404);
  EXPECT_EQ(answer_asset_request(provider, "tarnwell://localhost/docs").status, 200);
}

// The handler answers each request through its callback before it returns, exactly once each, even
// for a path that is not UTF-8.
TEST(AppAssetProtocol, HandlerRespondsOnce) {
  AssetProvider provider(embedded_dist_assets());
  platform::SchemeHandler handler = make_asset_protocol_handler(provider);
  std::vector<platform::SchemeResponse> responses;
  platform::SchemeRequest request;
  request.method = "GET";
  request.url = "tarnwell://localhost/a/b";
  handler(request, [&](platform::SchemeResponse r) { responses.push_back(std::move(r)); });
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, 200);
  EXPECT_EQ(as_text(responses[0].body), as_text(provider.get("/index.html").value()));

  request.url = "tarnwell://localhost/%FF";
  handler(request, [&](platform::SchemeResponse r) { responses.push_back(std::move(r)); });
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[1].status, 200);
}

}  // namespace
}  // namespace tarnwell::assets
