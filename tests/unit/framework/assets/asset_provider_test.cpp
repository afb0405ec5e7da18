/*
 * These tests cover `AssetProvider` over embedded tables: `get` matches a key exactly and returns
 * the decompressed bytes, `iterate` hands back the stored compressed spans in table order, and
 * `csp_hashes` joins the table's global hashes with those listed for one HTML key. The real
 * embedded table is checked against the dist/index.html source file, while fixture tables built
 * with `brotli_compress` cover several keys, hashes and damaged streams.
 */
#include "framework/assets/asset_provider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/assets/embedded_dist.h"
#include "tests/unit/framework/assets/brotli_fixture.h"

namespace tarnwell::assets {
namespace {

using testing::as_text;
using testing::brotli_compress;

// Reads a file relative to TARNWELL_SOURCE_DIR, or to the current directory when that is unset; a
// file that fails to open reads as an empty string, so the comparison fails instead of the test
// stopping.
std::string read_source_file(const std::string& relative) {
  const char* root = std::getenv("TARNWELL_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keys match byte for byte, with no added leading slash, no case folding, no trimming of a
// trailing slash or space, and no merging of doubled slashes; "" and "/" are not keys either.
TEST(EmbeddedAssets, GetMatchesTheKeyExactly) {
  AssetProvider provider(embedded_dist_assets());
  auto page = provider.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(as_text(*page), read_source_file("dist/index.html"));

  for (const char* key : {"index.html", "/INDEX.HTML", "/Index.html", "/index.htm", "/index.html/",
                          "//index.html", "/index.html ", "", "/"}) {
    EXPECT_FALSE(provider.get(key).has_value()) << key;
  }
}

TEST(EmbeddedAssets, IterateGivesTheOneStoredStream) {
  AssetProvider provider(embedded_dist_assets());
  auto pairs = provider.iterate();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, "/index.html");

  // The stored bytes are the compressed stream, not the page itself.
  std::span<const std::uint8_t> stored = pairs[0].second;
  std::string page = read_source_file("dist/index.html");
  // A stored stream that is shorter than the page and lacks its doctype text cannot be the page
  // kept as plain text.
  EXPECT_LT(stored.size(), page.size());
  EXPECT_EQ(std::string(stored.begin(), stored.end()).find("<!doctype"), std::string::npos);
  auto decompressed = brotli_decompress(stored);
  ASSERT_TRUE(decompressed.has_value());
  EXPECT_EQ(as_text(*decompressed), page);
}

// The embedded table lists no hashes, so every key, stored or not, gets an empty list.
TEST(EmbeddedAssets, NoContentSecurityPolicyHashes) {
  AssetProvider provider(embedded_dist_assets());
  for (const char* key : {"/index.html", "index.html", "/other.html", ""}) {
    EXPECT_TRUE(provider.csp_hashes(key).empty()) << key;
  }
}

TEST(EmbeddedAssets, TableIsConstantData) {
  // Two calls hand out the same constant bytes; nothing is built at run time.
  EmbeddedAssetTable a = embedded_dist_assets();
  EmbeddedAssetTable b = embedded_dist_assets();
  ASSERT_EQ(a.assets.size(), 1u);
  // Equal data pointers show both calls view the same storage rather than fresh copies.
  EXPECT_EQ(a.assets.data(), b.assets.data());
  EXPECT_EQ(a.assets[0].bytes.data(), b.assets[0].bytes.data());
  EXPECT_TRUE(a.global_csp_hashes.empty());
  EXPECT_TRUE(a.html_csp_hashes.empty());
}

// A table of several assets, as a dist/ folder with more files would give.
class FixtureTable : public ::testing::Test {
 protected:
  // These buffers are declared before `assets_` so they are initialized first, because `assets_`
  // holds views into them.
  std::vector<std::uint8_t> a_ = brotli_compress("a");
  std::vector<std::uint8_t> a_b_ = brotli_compress("a/b");
  std::vector<std::uint8_t> index_ = brotli_compress("index");
  std::vector<std::uint8_t> z_ = brotli_compress("z");
  // Keys are in ascending order, "/a" before "/a/b" since a prefix sorts first.
  EmbeddedAsset assets_[4] = {{"/a", a_}, {"/a/b", a_b_}, {"/index.html", index_}, {"/z.js", z_}};
  std::string_view global_[1] = {"'sha256-global'"};
  std::string_view index_hashes_[2] = {"'sha256-one'", "'sha256-two'"};
  // Only /index.html has hashes of its own, held as views into `index_hashes_`.
  HtmlCspHashes html_[1] = {{"/index.html", index_hashes_}};
};

// Every stored key is found, while keys that sort between, before ("/0") or after ("/~") the
// stored ones, or that only share a prefix with them, find nothing.
TEST_F(FixtureTable, FindsEveryKeyAndNothingBetween) {
  AssetProvider provider(EmbeddedAssetTable{assets_, global_, html_});
  EXPECT_EQ(as_text(provider.get("/a").value()), "a");
  EXPECT_EQ(as_text(provider.get("/a/b").value()), "a/b");
  EXPECT_EQ(as_text(provider.get("/index.html").value()), "index");
  EXPECT_EQ(as_text(provider.get("/z.js").value()), "z");
  for (const char* key : {"/", "/a/", "/a/b/c", "/b", "/index", "/zz.js", "/0", "/~"}) {
    EXPECT_FALSE(provider.get(key).has_value()) << key;
  }
}

// `iterate` returns views into the table's own bytes, neither copied nor decompressed.
TEST_F(FixtureTable, IterateKeepsTableOrder) {
  AssetProvider provider(EmbeddedAssetTable{assets_, {}, {}});
  auto pairs = provider.iterate();
  ASSERT_EQ(pairs.size(), 4u);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].first, assets_[i].key);
    EXPECT_EQ(pairs[i].second.data(), assets_[i].bytes.data());
  }
}

// The global hashes come first and the page's own follow in listed order; a key with no entry of
// its own gets only the global ones.
TEST_F(FixtureTable, CspHashesAreTheGlobalOnesThenTheKeys) {
  AssetProvider provider(EmbeddedAssetTable{assets_, global_, html_});
  EXPECT_EQ(provider.csp_hashes("/index.html"),
            (std::vector<std::string_view>{"'sha256-global'", "'sha256-one'", "'sha256-two'"}));
  EXPECT_EQ(provider.csp_hashes("/a"), (std::vector<std::string_view>{"'sha256-global'"}));
}

// A default table has no keys, nothing to iterate and no hashes.
TEST(AssetProvider, EmptyTableHasNothing) {
  AssetProvider provider(EmbeddedAssetTable{});
  EXPECT_FALSE(provider.get("/index.html").has_value());
  EXPECT_TRUE(provider.iterate().empty());
  EXPECT_TRUE(provider.csp_hashes("/index.html").empty());
}

// Each damaged form makes `get` give nothing rather than partial output: two bytes cut off the
// end, a zero byte added after it, the second byte inverted, raw HTML, and no bytes at all; the
// intact stream then decodes to the full page.
TEST(AssetProvider, CorruptStreamGivesNothing) {
  std::string page = std::string(4000, 'x') + "end of a page that compresses well";
  std::vector<std::uint8_t> good = brotli_compress(page);
  // More than 4 bytes ensures that cutting two and flipping index 1 still leave real data to test.
  ASSERT_GT(good.size(), 4u);

  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 2);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0x00);
  std::vector<std::uint8_t> flipped = good;
  flipped[1] ^= 0xFF;
  std::vector<std::uint8_t> plain_html(page.begin(), page.begin() + 64);
  std::vector<std::uint8_t> empty;

  struct Case {
    const char* name;
    std::span<const std::uint8_t> bytes;
  };
  for (const Case& c :
       {Case{"truncated", truncated}, Case{"trailing bytes", trailing}, Case{"flipped", flipped},
        Case{"not brotli", plain_html}, Case{"empty", empty}}) {
    // A fresh one-entry table and provider for each damaged form keeps the cases apart.
    EmbeddedAsset assets[] = {{"/index.html", c.bytes}};
    AssetProvider provider(EmbeddedAssetTable{assets, {}, {}});
    EXPECT_FALSE(provider.get("/index.html").has_value()) << c.name;
  }

  EmbeddedAsset assets[] = {{"/index.html", good}};
  AssetProvider provider(EmbeddedAssetTable{assets, {}, {}});
  EXPECT_EQ(as_text(provider.get("/index.html").value()), page);
}

TEST(AssetProvider, DecompressesPagesManyTimesTheirStoredSize) {
  // The output buffer starts at the stored size and must grow well past it.
  std::string large(1 << 20, 'q');
  std::vector<std::uint8_t> stored = brotli_compress(large);
  // A 1 MiB run of one letter must compress to under a thousandth of its size, so the output
  // buffer has to grow more than a thousandfold.
  ASSERT_LT(stored.size() * 1000, large.size());
  auto out = brotli_decompress(stored);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), large.size());
  EXPECT_EQ(as_text(*out), large);
}

// Keys must rise strictly: a pair out of order or a repeated key fails, while "/b" before "/b/c"
// is in order.
TEST(SortedByKey, RejectsDisorderAndDuplicates) {
  EmbeddedAsset sorted[] = {{"/a", {}}, {"/b", {}}, {"/b/c", {}}};
  EmbeddedAsset unsorted[] = {{"/b", {}}, {"/a", {}}};
  EmbeddedAsset duplicate[] = {{"/a", {}}, {"/a", {}}};
  EXPECT_TRUE(sorted_by_key(std::span<const EmbeddedAsset>(sorted)));
  EXPECT_FALSE(sorted_by_key(std::span<const EmbeddedAsset>(unsorted)));
  EXPECT_FALSE(sorted_by_key(std::span<const EmbeddedAsset>(duplicate)));
}

}  // namespace
}  // namespace tarnwell::assets
