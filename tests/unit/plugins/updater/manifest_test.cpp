/*
 * Checks reading a release manifest from a parsed JSON document and choosing the download for one
 * platform. read_release_manifest takes the version (under "version" or "name"), optional notes
 * and publication time, and either a flat url/signature pair or a "platforms" map; each bad field
 * fails with a text naming it. select_release_platform tries a kind-specific key, then the plain
 * target-arch key, in that map. It uses the flat pair only when no map was given.
 */
#include "plugins/updater/manifest.h"

#include <gtest/gtest.h>

#include "framework/platform/traits.h"

namespace tarnwell::updater {
namespace {

Result<ReleaseManifest> read(const std::string& text) {
  // Parsing through read_json_document carries the duplicate-key list on to the manifest reader. A
  // JSON text that fails to parse is flagged here, not by the manifest checks.
  auto doc = read_json_document(text);
  EXPECT_TRUE(doc.ok()) << text;
  return read_release_manifest(*doc);
}

// A key-value fragment without braces for splicing into test objects; the caller supplies the
// comma in front of it.
constexpr const char* kFlat = R"("url":"https://dl.test/p.exe","signature":"sig")";

TEST(ReleaseManifest, ReadsAFlatManifest) {
  // Unknown keys such as "extra" are ignored. The leading "v" is dropped, while the pre-release
  // and build parts stay.
  auto m = read(std::string(R"({"version":"v1.2.3-rc.1+b.7","notes":"fixes",)") +
                R"("pub_date":"2026-03-01T10:20:30.5+01:00","extra":[1],)" + kFlat + "}");
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->version.to_string(), "1.2.3-rc.1+b.7");
  EXPECT_EQ(m->notes, "fixes");
  ASSERT_TRUE(m->pub_date.has_value());
  // "+01:00" is kept as an offset of 60 minutes.
  EXPECT_EQ(m->pub_date->offset_minutes, 60);
  EXPECT_FALSE(m->platforms.has_value());
  ASSERT_TRUE(m->url.has_value());
  EXPECT_EQ(m->url->href(), "https://dl.test/p.exe");
  EXPECT_EQ(m->signature, "sig");
}

TEST(ReleaseManifest, VersionMayBeNamedNameAndLoseEveryLeadingV) {
  for (const char* key : {"version", "name"}) {
    // Every lowercase "v" is stripped, so "vvv1.2.3" still reads as 1.2.3; an upper-case "V" is
    // refused further down.
    for (const char* text : {"1.2.3", "v1.2.3", "vvv1.2.3"}) {
      auto m = read("{\"" + std::string(key) + "\":\"" + text + "\"," + kFlat + "}");
      ASSERT_TRUE(m.ok()) << key << " " << text << ": " << m.error().message;
      EXPECT_EQ(m->version.to_string(), "1.2.3");
    }
  }
}

TEST(ReleaseManifest, NullOptionalKeysCountAsAbsent) {
  // A null notes, pub_date or platforms reads as if the key were absent, whereas a null version is
  // refused.
  auto m =
      read(std::string(R"({"version":"1.0.0","notes":null,"pub_date":null,"platforms":null,)") +
           kFlat + "}");
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_FALSE(m->notes.has_value());
  EXPECT_FALSE(m->pub_date.has_value());
  EXPECT_FALSE(m->platforms.has_value());
}

TEST(ReleaseManifest, PlatformsAreTheOnlySourceWhenPresent) {
  // With a map, no flat pair is needed, and keys in an entry other than url and signature are
  // ignored.
  auto m = read(R"({"version":"1.0.0","platforms":{
      "windows-x86_64":{"url":"https://dl.test/w.exe","signature":"w","other":1},
      "darwin-aarch64":{"url":"https://dl.test/d.tar.gz","signature":"d"}}})");
  ASSERT_TRUE(m.ok()) << m.error().message;
  ASSERT_TRUE(m->platforms.has_value());
  EXPECT_EQ(m->platforms->size(), 2u);
  EXPECT_EQ(m->platforms->at("windows-x86_64").url.href(), "https://dl.test/w.exe");
}

TEST(ReleaseManifest, RefusesBadManifestsWithTheirTexts) {
  struct Case {
    std::string json;
    std::string error;
  };
  const std::string flat = kFlat;
  // "invalid type" means the JSON kind is wrong, and "invalid value" means a text failed its own
  // parser. Nested keys are named by dotted path, as in platforms.windows-x86_64.url. Giving both
  // "version" and "name" counts as a duplicate, and an impossible date such as February 30 is
  // refused.
  const Case cases[] = {
      {"[]", "invalid type: array, expected a release manifest object"},
      {"{}", "missing field `version`"},
      {"{" + flat + "}", "missing field `version`"},
      {R"({"version":null,)" + flat + "}",
       "invalid type for `version`: expected a text, found null"},
      {R"({"version":1,)" + flat + "}",
       "invalid type for `version`: expected a text, found number"},
      {R"({"version":"1.0",)" + flat + "}",
       "invalid value for `version`: unexpected end of input while parsing patch version number"},
      {R"({"version":"V1.0.0",)" + flat + "}",
       "invalid value for `version`: invalid major version number"},
      {R"({"version":"1.0.0","version":"2.0.0",)" + flat + "}", "duplicate field `version`"},
      {R"({"name":"1.0.0","name":"2.0.0",)" + flat + "}", "duplicate field `name`"},
      {R"({"version":"1.0.0","name":"1.0.0",)" + flat + "}",
       "duplicate field `version` (also given as `name`)"},
      {R"({"version":"1.0.0","notes":"a","notes":"b",)" + flat + "}", "duplicate field `notes`"},
      {R"({"version":"1.0.0","url":"https://a.test/","url":"https://b.test/","signature":"s"})",
       "duplicate field `url`"},
      {R"({"version":"1.0.0","notes":5,)" + flat + "}",
       "invalid type for `notes`: expected a text, found number"},
      {R"({"version":"1.0.0","pub_date":"2026-02-30T00:00:00Z",)" + flat + "}",
       "invalid value for `pub_date`: the day is out of range"},
      {R"({"version":"1.0.0","pub_date":"2026-01-01 00:00:00Z",)" + flat + "}",
       "invalid value for `pub_date`: expected 'T' between the date and the time"},
      {R"({"version":"1.0.0","pub_date":1,)" + flat + "}",
       "invalid type for `pub_date`: expected an RFC 3339 time text, found number"},
      {R"({"version":"1.0.0","signature":"s"})",
       "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"https://a.test/p"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"not a url","signature":"s"})",
       "invalid value for `url`: relative URL without a base"},
      {R"({"version":"1.0.0","url":7,"signature":"s"})",
       "invalid type for `url`: expected a URL text, found number"},
      {R"({"version":"1.0.0","url":"https://a.test/","signature":false})",
       "invalid type for `signature`: expected a text, found boolean"},
      {R"({"version":"1.0.0","platforms":[]})",
       "invalid type for `platforms`: expected an object, found array"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":"https://a.test/"}})",
       "invalid type for `platforms.windows-x86_64`: expected an object, found string"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"signature":"s"}}})",
       "missing field `platforms.windows-x86_64.url`"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://a.test/"}}})",
       "missing field `platforms.windows-x86_64.signature`"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":null,"signature":"s"}}})",
       "invalid type for `platforms.windows-x86_64.url`: expected a URL text, found null"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://a.test:99999/","signature":"s"}}})",
       "invalid value for `platforms.windows-x86_64.url`: invalid port number"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://a.test/","signature":"s","signature":"t"}}})",
       "duplicate field `platforms.windows-x86_64.signature`"},
      // The flat fields are unused next to "platforms" but still have to be well-formed.
      {R"({"version":"1.0.0","url":"::","platforms":{}})",
       "invalid value for `url`: relative URL without a base"},
  };
  for (const Case& c : cases) {
    // Each case must fail with exactly its text. A manifest holding only url and signature still
    // fails on the missing version.
    auto m = read(c.json);
    ASSERT_FALSE(m.ok()) << c.json;
    EXPECT_EQ(m.error().message, c.error) << c.json;
  }
}

TEST(ReleaseManifest, DuplicatesOutsideItsKeysDoNotMatter) {
  // Duplicate checks cover only the manifest's own keys. A repeated "x" at the top level, or a
  // repeated "version" inside the unrelated "meta" object, still passes.
  EXPECT_TRUE(
      read(std::string(R"({"version":"1.0.0","x":1,"x":2,"meta":{"version":1,"version":2},)") +
           kFlat + "}")
          .ok());
}

// Carries both a flat pair and a map entry for windows-x86_64, so the tests can show which one
// selection uses.
constexpr const char* kBothForms =
    R"({"version":"1.0.0","url":"https://top.test/p","signature":"top",
    "platforms":{"windows-x86_64":{"url":"https://win.test/p.exe","signature":"win"}}})";

TEST(SelectReleasePlatform, TriesTheKindKeyThenThePlainKey) {
  const auto& win = platform::windows_traits();
  // The expected key order is taken from the platform traits, so this test follows whatever those
  // tables list.
  std::vector<std::string> expected(win.updater_platform_keys.begin(),
                                    win.updater_platform_keys.end());
  EXPECT_EQ(release_platform_keys(win.updater_target, win.updater_arch, InstallerKind::Nsis),
            expected);
  const auto& lin = platform::linux_traits();
  std::vector<std::string> linux_keys(lin.updater_platform_keys.begin(),
                                      lin.updater_platform_keys.end());
  EXPECT_EQ(release_platform_keys(lin.updater_target, lin.updater_arch, InstallerKind::AppImage),
            linux_keys);
  // An Unknown kind adds no kind key, which leaves only the plain target-arch key.
  EXPECT_EQ(release_platform_keys("linux", "x86_64", InstallerKind::Unknown),
            std::vector<std::string>{"linux-x86_64"});

  auto m = read(R"({"version":"1.0.0","platforms":{
      "windows-x86_64":{"url":"https://dl.test/plain.exe","signature":"plain"},
      "windows-x86_64-nsis":{"url":"https://dl.test/nsis.exe","signature":"nsis"}}})");
  ASSERT_TRUE(m.ok());
  // The "-nsis" key is tried first and exists, so its entry wins over the plain one.
  auto nsis = select_release_platform(*m, "windows", "x86_64", InstallerKind::Nsis);
  ASSERT_TRUE(nsis.ok());
  EXPECT_EQ(nsis->signature, "nsis");
  // No "-msi" key exists, so selection falls back to the plain windows-x86_64 entry.
  auto msi = select_release_platform(*m, "windows", "x86_64", InstallerKind::Msi);
  ASSERT_TRUE(msi.ok());
  EXPECT_EQ(msi->signature, "plain");
}

TEST(SelectReleasePlatform, PlatformsWinOverTheTopLevelUrl) {
  auto m = read(kBothForms);
  ASSERT_TRUE(m.ok()) << m.error().message;
  auto chosen = select_release_platform(*m, "windows", "x86_64", InstallerKind::Nsis);
  ASSERT_TRUE(chosen.ok()) << chosen.error().message;
  EXPECT_EQ(chosen->url.href(), "https://win.test/p.exe");
  EXPECT_EQ(chosen->signature, "win");
  // The top-level form is not a fallback for a platform the map lacks.
  EXPECT_FALSE(select_release_platform(*m, "linux", "x86_64", InstallerKind::Unknown).ok());
}

TEST(SelectReleasePlatform, FlatManifestAnswersForEveryPlatform) {
  auto m = read(std::string(R"({"version":"1.0.0",)") + kFlat + "}");
  ASSERT_TRUE(m.ok());
  for (const char* target : {"windows", "linux", "darwin"}) {
    // With no map, the flat pair answers for every target and architecture.
    auto chosen = select_release_platform(*m, target, "aarch64", InstallerKind::Unknown);
    ASSERT_TRUE(chosen.ok());
    EXPECT_EQ(chosen->url.href(), "https://dl.test/p.exe");
  }
}

TEST(SelectReleasePlatform, NamesTheKeysTriedWhenNoneIsFound) {
  auto m = read(R"({"version":"1.0.0","platforms":{
      "darwin-aarch64":{"url":"https://dl.test/d","signature":"d"}}})");
  ASSERT_TRUE(m.ok());
  auto chosen = select_release_platform(*m, "windows", "x86_64", InstallerKind::Nsis);
  ASSERT_FALSE(chosen.ok());
  // The message lists the keys in the order tried, kind key first, each one quoted.
  EXPECT_EQ(chosen.error().message,
            "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were "
            "found in the response `platforms` object");
  EXPECT_TRUE(chosen.error().message.starts_with("None of the fallback platforms "));
}

}  // namespace
}  // namespace tarnwell::updater
