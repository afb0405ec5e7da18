/*
 * Checks read_updater_settings, which reads the updater configuration section from an object, with
 * keys in camelCase or kebab-case, or from a positional array of up to six items. It fills in
 * defaults for missing keys and refuses bad input with a text naming the key. Endpoints must be
 * absolute URLs and must use https unless the insecure-transport flag is set. The windows
 * subsection holds an install mode and extra installer arguments.
 */
#include "plugins/updater/settings.h"

#include <gtest/gtest.h>

namespace tarnwell::updater {
namespace {

// A fixed pubkey text, compared unchanged after reading.
constexpr const char* kKey = "dW50cnVzdGVk";

Result<UpdaterSettings> read(const std::string& text) {
  // Parsing through read_json_document keeps the duplicate-key list, so repeated keys can be
  // reported.
  auto doc = read_json_document(text);
  EXPECT_TRUE(doc.ok()) << text;
  return read_updater_settings(*doc);
}

TEST(UpdaterSettings, ReadsTheBuiltInSection) {
  auto s = read(R"({"endpoints":["https://tarnwell.io/downloads/app/latest.json"],"pubkey":"k"})");
  ASSERT_TRUE(s.ok()) << s.error().message;
  ASSERT_EQ(s->endpoints.size(), 1u);
  EXPECT_EQ(s->endpoints[0].href(), "https://tarnwell.io/downloads/app/latest.json");
  EXPECT_EQ(s->pubkey, "k");
  // All three dangerous flags default to false, and a missing windows key leaves windows absent
  // rather than filled with defaults.
  EXPECT_FALSE(s->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(s->dangerous_accept_invalid_certs);
  EXPECT_FALSE(s->dangerous_accept_invalid_hostnames);
  EXPECT_FALSE(s->windows.has_value());
}

TEST(UpdaterSettings, ReadsEveryKeyInBothSpellingsAndTheArrayForm) {
  auto first =
      read(R"({"dangerousInsecureTransportProtocol":true,"dangerousAcceptInvalidCerts":true,
      "dangerousAcceptInvalidHostnames":true,"endpoints":["http://a.test/x"],"pubkey":"k",
      "windows":{"installMode":"quiet","installerArgs":["/D=x"]}})");
  auto second = read(R"({"dangerous-insecure-transport-protocol":true,
      "dangerous-accept-invalid-certs":true,"dangerous-accept-invalid-hostnames":true,
      "endpoints":["http://a.test/x"],"pubkey":"k",
      "windows":{"installMode":"quiet","installerArgs":["/D=x"]}})");
  // The array form is positional: the transport, certificate and hostname flags, then endpoints,
  // pubkey and the windows object.
  auto array = read(R"([true,true,true,["http://a.test/x"],"k",
      {"installMode":"quiet","installerArgs":["/D=x"]}])");
  for (const auto* s : {&first, &second, &array}) {
    ASSERT_TRUE(s->ok()) << s->error().message;
    EXPECT_TRUE((*s)->dangerous_insecure_transport_protocol);
    EXPECT_TRUE((*s)->dangerous_accept_invalid_certs);
    EXPECT_TRUE((*s)->dangerous_accept_invalid_hostnames);
    ASSERT_EQ((*s)->endpoints.size(), 1u);
    // http passes here only because each form sets the insecure-transport flag.
    EXPECT_EQ((*s)->endpoints[0].scheme, "http");
    ASSERT_TRUE((*s)->windows.has_value());
    EXPECT_EQ((*s)->windows->install_mode, WindowsInstallMode::Quiet);
    EXPECT_EQ((*s)->windows->installer_args, std::vector<std::string>{"/D=x"});
  }
}

TEST(UpdaterSettings, MissingKeysTakeTheirDefaults) {
  auto s = read(R"({"pubkey":"k","unknown":{"anything":[1,2]},"windows":{}})");
  ASSERT_TRUE(s.ok()) << s.error().message;
  // An empty windows object yields passive mode with no extra arguments. A five-item array stops
  // before windows, which leaves it absent, and a null windows is absent too.
  EXPECT_TRUE(s->endpoints.empty());
  ASSERT_TRUE(s->windows.has_value());
  EXPECT_EQ(s->windows->install_mode, WindowsInstallMode::Passive);
  EXPECT_TRUE(s->windows->installer_args.empty());

  auto short_array = read(R"([false,false,false,[],"k"])");
  ASSERT_TRUE(short_array.ok()) << short_array.error().message;
  EXPECT_FALSE(short_array->windows.has_value());

  auto null_windows = read(R"({"pubkey":"k","windows":null})");
  ASSERT_TRUE(null_windows.ok());
  EXPECT_FALSE(null_windows->windows.has_value());
}

TEST(UpdaterSettings, SchemeCheckIsCaseInsensitiveAndCanBeLifted) {
  // The scheme comparison ignores letter case, so "HTTPS" passes.
  EXPECT_TRUE(read(R"({"endpoints":["HTTPS://tarnwell.io/x"],"pubkey":"k"})").ok());
  EXPECT_TRUE(read(R"({"endpoints":["http://a.test/"],"pubkey":"k",
                       "dangerousInsecureTransportProtocol":true})")
                  .ok());
}

TEST(UpdaterSettings, RefusesBadSectionsWithATextNamingTheKey) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Any endpoint that is not https fails the whole section, even next to an https one, and ftp
  // fails as well. Type errors name the camelCase key even when the kebab spelling was written.
  // Duplicate errors name the spelling as given and add the other spelling when both appear.
  // installMode must match one of its three names with exact case. A seventh array item is a
  // length error, and duplicates inside the array form's windows object are still caught. A
  // non-text installer argument is reported against the whole array.
  const Case cases[] = {
      {R"("text")", "invalid type: string, expected the updater settings as an object or an array"},
      {R"(null)", "invalid type: null, expected the updater settings as an object or an array"},
      {R"({"endpoints":[]})", "missing field `pubkey`"},
      {R"([false,false,false,[]])", "missing field `pubkey`"},
      {R"([false,false,false,[],"k",null,1])",
       "invalid length 7, expected at most 6 updater settings"},
      {R"({"pubkey":"a","pubkey":"b"})", "duplicate field `pubkey`"},
      {R"({"pubkey":"k","endpoints":[],"endpoints":[]})", "duplicate field `endpoints`"},
      {R"({"pubkey":"k","dangerousAcceptInvalidCerts":true,"dangerous-accept-invalid-certs":true})",
       "duplicate field `dangerousAcceptInvalidCerts` (also given as "
       "`dangerous-accept-invalid-certs`)"},
      {R"({"pubkey":"k","dangerous-accept-invalid-hostnames":true,
           "dangerous-accept-invalid-hostnames":false})",
       "duplicate field `dangerous-accept-invalid-hostnames`"},
      {R"({"pubkey":7})", "invalid type for `pubkey`: expected a text, found number"},
      {R"({"pubkey":null})", "invalid type for `pubkey`: expected a text, found null"},
      {R"({"pubkey":"k","dangerousInsecureTransportProtocol":"yes"})",
       "invalid type for `dangerousInsecureTransportProtocol`: expected a boolean, found string"},
      {R"({"pubkey":"k","dangerous-accept-invalid-certs":1})",
       "invalid type for `dangerousAcceptInvalidCerts`: expected a boolean, found number"},
      {R"({"pubkey":"k","endpoints":"https://a.test/"})",
       "invalid type for `endpoints`: expected an array of URL texts, found string"},
      {R"({"pubkey":"k","endpoints":["https://a.test/",3]})",
       "invalid type for `endpoints` item 1: expected a URL text, found number"},
      {R"({"pubkey":"k","endpoints":["/relative/path"]})",
       "invalid URL in `endpoints` item 0: relative URL without a base"},
      {R"({"pubkey":"k","endpoints":["https://tarnwell.io/","http://tarnwell.io/"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey":"k","endpoints":["ftp://tarnwell.io/"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey":"k","windows":[]})",
       "invalid type for `windows`: expected an object, found array"},
      {R"({"pubkey":"k","windows":{"installMode":"silent"}})",
       "invalid value for `windows.installMode`: expected one of \"basicUi\", \"quiet\", "
       "\"passive\", found \"silent\""},
      {R"({"pubkey":"k","windows":{"installMode":"Passive"}})",
       "invalid value for `windows.installMode`: expected one of \"basicUi\", \"quiet\", "
       "\"passive\", found \"Passive\""},
      {R"({"pubkey":"k","windows":{"installerArgs":["a",1]}})",
       "invalid type for `windows.installerArgs`: expected an array of texts, found array"},
      {R"({"pubkey":"k","windows":{"installMode":"quiet","installMode":"quiet"}})",
       "duplicate field `windows.installMode`"},
      {R"([false,false,false,[],"k",{"installerArgs":[],"installerArgs":[]}])",
       "duplicate field `windows.installerArgs`"},
  };
  for (const Case& c : cases) {
    auto s = read(c.json);
    ASSERT_FALSE(s.ok()) << c.json;
    EXPECT_EQ(s.error().message, c.error) << c.json;
  }
}

TEST(UpdaterSettings, DuplicatesInsideUnknownKeysDoNotMatter) {
  // Only the section's own keys are checked for repeats. A repeated unknown key at the top level,
  // or a repeated pubkey inside an unknown object, is accepted.
  EXPECT_TRUE(read(R"({"pubkey":"k","extra":{"pubkey":1,"pubkey":2}})").ok());
  EXPECT_TRUE(read(R"({"pubkey":"k","other":1,"other":2})").ok());
}

TEST(UpdaterSettings, ReadsAnAlreadyParsedValue) {
  // This overload takes a value already parsed into nlohmann::json, whose objects cannot hold
  // repeated keys.
  auto s =
      read_updater_settings(nlohmann::json{{"pubkey", kKey}, {"endpoints", {"https://x.test/"}}});
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_EQ(s->pubkey, kKey);
}

}  // namespace
}  // namespace tarnwell::updater
