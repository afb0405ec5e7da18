/*
 * Tests how each platform writes and recognises custom-protocol URLs. The Linux form puts the
 * protocol name in the scheme with the host localhost. The Windows form makes the name a subdomain
 * of localhost under http, or under the scheme passed in. The round-trip test parses each written
 * URL and checks that custom_protocol_of gives back the name. The table test lists addresses that
 * must be recognised or refused.
 */
#include "framework/platform/traits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarnwell::platform {
namespace {

TEST(CustomProtocolUrl, EachPlatformHasItsForm) {
  EXPECT_EQ(custom_protocol_url(linux_traits(), "tarnwell", "a/b.html"),
            "tarnwell://localhost/a/b.html");
  EXPECT_EQ(custom_protocol_url(windows_traits(), "tarnwell", "a/b.html"),
            "http://tarnwell.localhost/a/b.html");
  EXPECT_EQ(custom_protocol_url(windows_traits(), "ipc", "", "https"), "https://ipc.localhost/");
  EXPECT_EQ(custom_protocol_url(linux_traits(), "ipc", "", "https"), "ipc://localhost/");
}

TEST(CustomProtocolUrl, TheRecogniserReadsBackWhatTheFormWrites) {
  // Both the http and https forms must parse and read back as "tarnwell" on either platform.
  for (const PlatformTraits* traits : {&linux_traits(), &windows_traits()}) {
    for (const char* scheme : {"http", "https"}) {
      const std::string url = custom_protocol_url(*traits, "tarnwell", "x/y?z", scheme);
      Result<Url> parsed = parse_url(url);
      ASSERT_TRUE(parsed.ok()) << url;
      EXPECT_EQ(custom_protocol_of(*traits, *parsed), std::optional<std::string_view>("tarnwell"))
          << url;
    }
  }
}

TEST(CustomProtocolUrl, RecognisedNames) {
  struct Case {
    const PlatformTraits& traits;
    const char* url;
    std::optional<std::string_view> name;
  };
  // On Linux the host must be exactly localhost. On Windows the scheme must be http or https and
  // the host must end in ".localhost", so "a.ipc.localhost" reads as "a.ipc", while a host that
  // only contains ".localhost" in the middle gives nothing.
  const Case cases[] = {
      {linux_traits(), "tarnwell://localhost/index.html", "tarnwell"},
      {linux_traits(), "ipc://localhost:9/", "ipc"},
      {linux_traits(), "tarnwell://elsewhere/", std::nullopt},
      {linux_traits(), "http://tarnwell.localhost/", std::nullopt},
      {linux_traits(), "mailto:a@b", std::nullopt},
      {windows_traits(), "http://tarnwell.localhost/index.html", "tarnwell"},
      {windows_traits(), "https://ipc.localhost:8080/", "ipc"},
      {windows_traits(), "http://a.ipc.localhost/", "a.ipc"},
      {windows_traits(), "ftp://tarnwell.localhost/", std::nullopt},
      {windows_traits(), "http://localhost/", std::nullopt},
      {windows_traits(), "http://tarnwell.localhost.evil.example/", std::nullopt},
      {windows_traits(), "tarnwell://localhost/", std::nullopt},
  };
  for (const Case& c : cases) {
    Result<Url> parsed = parse_url(c.url);
    ASSERT_TRUE(parsed.ok()) << c.url;
    EXPECT_EQ(custom_protocol_of(c.traits, *parsed), c.name) << c.url;
  }
}

}  // namespace
}  // namespace tarnwell::platform
