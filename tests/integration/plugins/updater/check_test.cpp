// check_for_update against a real HTTPS server with a throwaway CA.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/platform/traits.h"
#include "plugins/updater/update.h"
#include "tests/integration/plugins/updater/test_server.h"

namespace tarnwell::updater {
namespace {

using test::Route;
using test::UpdateServer;

// Shared by every test that checks the Windows side; the Linux cases pass
// `platform::linux_traits()` instead, which changes both the platform key looked up in the
// manifest and the `{{target}}` placeholder.
const platform::PlatformTraits& kWindows = platform::windows_traits();

// Builds a manifest with one platform entry. For example, `manifest("0.2.0")` gives version
// "0.2.0", notes "Fixes", a publication date, and a single "windows-x86_64" entry whose url is the
// default installer and whose signature is "c2ln". Pass another platform key to build a manifest
// that does not cover Windows.
std::string manifest(const std::string& version, const std::string& platform_key = "windows-x86_64",
                     const std::string& url = "https://dl.test/Tarnwell-setup.exe") {
  return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2026-05-01T12:00:00Z",)" +
         R"("platforms":{")" + platform_key + R"(":{"url":")" + url + R"(","signature":"c2ln"}}})";
}

// A 200 answer labelled as JSON. Routes built without it either send no Content-Type or choose
// their own.
Route ok_json(std::string body) { return Route{200, {{"Content-Type", "application/json"}}, body}; }

// The defaults give installed version "0.1.0" and kind Nsis. The assertions on `current_version`,
// the "tarnwell-updater/0.1.0" User-Agent and the "nsis" placeholder all depend on these defaults.
UpdateClient client_for(const std::vector<std::string>& endpoints,
                        InstallerKind kind = InstallerKind::Nsis, const char* version = "0.1.0") {
  return test::update_client_for(endpoints, kind, version);
}

// A 204 is a definite "no update": the result is ok with no offer, and the later endpoint that
// does have 0.2.0 is never asked.
TEST(CheckForUpdate, NoContentEndsTheCheckWithoutAskingFurther) {
  UpdateServer server({{"/a", Route{204}}, {"/b", ok_json(manifest("0.2.0"))}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b")}), kWindows);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(server.count_requests_to("/a"), 1u);
  EXPECT_EQ(server.count_requests_to("/b"), 0u);
}

// The 500 from /a only moves the check on to /b, so the offer comes from /b. The manifest says
// "v0.2.0", but `offer.version` is "0.2.0", which shows the leading "v" is dropped. `raw_manifest`
// still holds the text as it was sent.
TEST(CheckForUpdate, AServerErrorPassesToTheNextEndpoint) {
  UpdateServer server({{"/a", Route{500, {}, "oops"}}, {"/b", ok_json(manifest("v0.2.0"))}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b")}), kWindows);
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_TRUE(result->has_value());
  const UpdateOffer& offer = **result;
  EXPECT_EQ(offer.version, "0.2.0");
  EXPECT_EQ(offer.current_version, "0.1.0");
  EXPECT_EQ(offer.notes, "Fixes");
  ASSERT_TRUE(offer.date.has_value());
  EXPECT_EQ(offer.download_url.href(), "https://dl.test/Tarnwell-setup.exe");
  EXPECT_EQ(offer.signature, "c2ln");
  EXPECT_EQ(offer.installer_kind, InstallerKind::Nsis);
  EXPECT_EQ(offer.raw_manifest["version"], "v0.2.0");
  EXPECT_EQ(offer.app_name, "Tarnwell");
  EXPECT_EQ(offer.pubkey, "a2V5");
  EXPECT_EQ(offer.install_mode, WindowsInstallMode::Passive);
  EXPECT_EQ(offer.own_arguments, std::vector<std::string>{"/opt/tarnwell/tarnwell"});
  EXPECT_FALSE(offer.request.timeout.has_value());
}

// A transport failure outranks later HTTP failures. The 404 from /b does not replace it with the
// fixed message, yet /b is still asked once.
TEST(CheckForUpdate, AFailedConnectionIsTheErrorEvenWhenLaterEndpointsSayNotFound) {
  UpdateServer server({{"/b", Route{404}}});
  auto result = check_for_update(client_for({test::refused_url("/a"), server.url("/b")}), kWindows);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().message, "Could not fetch a valid release JSON from the remote");
  EXPECT_NE(result.error().message.find("onnect"), std::string::npos) << result.error().message;
  EXPECT_EQ(server.count_requests_to("/b"), 1u);
}

// 404, 503 and an unfollowed 301 with no Location are all plain non-success answers. With nothing
// else to report, the check ends with the fixed message.
TEST(CheckForUpdate, OnlyNonSuccessAnswersGiveTheFixedError) {
  UpdateServer server({{"/a", Route{404}}, {"/b", Route{503}}, {"/c", Route{301}}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b"), server.url("/c")}),
                                 kWindows);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Could not fetch a valid release JSON from the remote");
}

// A body that does not parse stops the check at once rather than passing to /b. Compare the test
// at 185, where valid JSON with the wrong fields does let the next endpoint be tried.
TEST(CheckForUpdate, ABodyThatIsNotJsonEndsTheCheckAtOnce) {
  UpdateServer server({{"/a", Route{200, {{"Content-Type", "text/html"}}, "<html>Hello</html>"}},
                       {"/b", ok_json(manifest("0.2.0"))}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b")}), kWindows);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().message.find("parse error"), std::string::npos)
      << result.error().message;
  EXPECT_EQ(server.count_requests_to("/b"), 0u);
}

// The fifth Route field makes the server close after half the body. A truncated transfer ends the
// check; it is not a reason to try /b.
TEST(CheckForUpdate, ABodyCutShortEndsTheCheckAtOnce) {
  std::string body = manifest("0.2.0");
  UpdateServer server(
      {{"/a", Route{200, {}, body, false, body.size() / 2}}, {"/b", ok_json(manifest("0.2.0"))}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b")}), kWindows);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(server.count_requests_to("/b"), 0u);
}

// If the bad header were accepted, /a's "0.3.0" manifest would be misread. Instead the request
// counts as failed, so /b answers and the offer is 0.2.0.
TEST(CheckForUpdate, AContentLengthThatIsNotWhollyANumberFailsThatRequest) {
  // libcurl reads "1x2" as 1, which would leave "{" as the body.
  UpdateServer server({{"/a", Route{200, {{"Content-Length", "1x2"}}, manifest("0.3.0")}},
                       {"/b", ok_json(manifest("0.2.0"))}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b")}), kWindows);
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->version, "0.2.0");
}

// At one byte a second, nothing arrives for long stretches relative to the 3 s `stall_window`. The
// request is abandoned on that window, not on the total time.
TEST(CheckForUpdate, AnEndpointThatStallsIsGivenUp) {
  Route trickle = ok_json(manifest("0.2.0"));
  trickle.pace = {{1, 1.0}};  // one byte a second
  UpdateServer server({{"/a", trickle}});
  UpdateClient client = client_for({server.url("/a")});
  client.request.stall_window = std::chrono::seconds(3);
  auto started = std::chrono::steady_clock::now();
  auto result = check_for_update(client, kWindows);
  EXPECT_FALSE(result.ok());
  // Well before the minutes the whole manifest would take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// /a lacks a version and /b lacks a signature. Each is passed over in turn, and /c's valid
// manifest gives the offer.
TEST(CheckForUpdate, AnInvalidManifestIsForgottenWhenALaterOneIsValid) {
  UpdateServer server({{"/a", ok_json("{}")},
                       {"/b", ok_json(R"({"version":"0.2.0","url":"https://dl.test/p"})")},
                       {"/c", ok_json(manifest("0.2.0"))}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b"), server.url("/c")}),
                                 kWindows);
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->version, "0.2.0");
  EXPECT_EQ(server.count_requests_to("/b"), 1u);
}

// Same as above, except /c answers 404. The reported error is /b's missing-signature message, so a
// later non-success answer does not overwrite a manifest error.
TEST(CheckForUpdate, TheLastManifestErrorIsReportedWhenNoManifestIsValid) {
  UpdateServer server({{"/a", ok_json("{}")},
                       {"/b", ok_json(R"({"version":"0.2.0","url":"https://dl.test/p"})")},
                       {"/c", Route{404}}});
  auto result = check_for_update(client_for({server.url("/a"), server.url("/b"), server.url("/c")}),
                                 kWindows);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "the `signature` field was not set on the updater response");
}

// Six ways a manifest can be wrong: an unparsable download URL, a version given as an array, a
// top-level array, null, JSON missing its final brace, and a 0xff byte inside the version string.
// Each one must fail on its own single endpoint.
TEST(CheckForUpdate, AnswersOfEveryWrongShapeEndInAnError) {
  for (
      std::string body : std::vector<std::string>{
          R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"http://[::1","signature":"s"}}})",
          R"({"version":["0.2.0"],"url":"https://dl.test/p","signature":"s"})", "[1,2,3]", "null",
          R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://dl.test/p","signature":"s"}})",
          std::string("{\"version\":\"0.2.0\xff\"}")}) {
    UpdateServer server({{"/a", ok_json(body)}});
    auto result = check_for_update(client_for({server.url("/a")}), kWindows);
    EXPECT_FALSE(result.ok()) << body;
  }
}

// The installed version is 0.1.0. An equal version, one with "v", a pre-release of it and an older
// one are not offered. Any build-metadata suffix such as "+1" or "+build" counts as newer, and
// 0.1.1-rc.1 is newer because 0.1.1 outranks 0.1.0.
TEST(CheckForUpdate, OffersOnlyStrictlyNewerVersionsBuildMetadataIncluded) {
  struct Case {
    const char* version;
    bool offered;
  };
  for (const Case& c : {Case{"0.1.0", false}, Case{"v0.1.0", false}, Case{"0.1.0-rc.1", false},
                        Case{"0.0.9", false}, Case{"0.1.0+1", true}, Case{"0.1.0+2", true},
                        Case{"v0.1.0+build", true}, Case{"0.1.1-rc.1", true}}) {
    UpdateServer server({{"/a", ok_json(manifest(c.version))}});
    auto result = check_for_update(client_for({server.url("/a")}), kWindows);
    ASSERT_TRUE(result.ok()) << c.version << ": " << result.error().message;
    EXPECT_EQ(result->has_value(), c.offered) << c.version;
  }
}

// The platform lookup comes before the version comparison. A manifest for 0.1.0 that lacks
// "windows-x86_64" is an error, not "no update".
TEST(CheckForUpdate, AManifestWithoutThisPlatformFailsEvenWhenNotNewer) {
  UpdateServer server({{"/a", ok_json(manifest("0.1.0", "darwin-aarch64"))}});
  auto result = check_for_update(client_for({server.url("/a")}), kWindows);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().message.starts_with("None of the fallback platforms "))
      << result.error().message;
}

// The manifest carries both top-level fields and platform entries. Nsis picks the
// "windows-x86_64-nsis" entry. Msi has no "-msi" entry, so it falls back to plain
// "windows-x86_64". Linux with an Unknown kind uses "linux-x86_64". The top-level url is never
// chosen here.
TEST(CheckForUpdate, PlatformKeysFollowTheTraitsAndTheBundleKind) {
  UpdateServer server(
      {{"/a", ok_json(R"({"version":"0.2.0","url":"https://top.test/p","signature":"t",
      "platforms":{"windows-x86_64-nsis":{"url":"https://dl.test/nsis.exe","signature":"n"},
                   "windows-x86_64":{"url":"https://dl.test/plain.exe","signature":"p"},
                   "linux-x86_64":{"url":"https://dl.test/app.AppImage","signature":"l"}}})")}});
  auto nsis = check_for_update(client_for({server.url("/a")}, InstallerKind::Nsis), kWindows);
  ASSERT_TRUE(nsis.ok() && nsis->has_value());
  EXPECT_EQ((*nsis)->download_url.href(), "https://dl.test/nsis.exe");
  auto msi = check_for_update(client_for({server.url("/a")}, InstallerKind::Msi), kWindows);
  ASSERT_TRUE(msi.ok() && msi->has_value());
  EXPECT_EQ((*msi)->download_url.href(), "https://dl.test/plain.exe");
  auto lin = check_for_update(client_for({server.url("/a")}, InstallerKind::Unknown),
                              platform::linux_traits());
  ASSERT_TRUE(lin.ok() && lin->has_value());
  EXPECT_EQ((*lin)->download_url.href(), "https://dl.test/app.AppImage");
}

// With the defaults, `{{target}}`, `{{arch}}`, `{{bundle_type}}` and `{{current_version}}` become
// windows, x86_64, nsis and 0.1.0. The route for exactly that path is the only one that is hit.
TEST(CheckForUpdate, PlaceholdersAreReplacedInPathAndQuery) {
  UpdateServer server({{"/windows/x86_64/nsis/0.1.0", ok_json(manifest("0.1.0"))},
                       {"/q", ok_json(manifest("0.1.0"))}});
  auto result = check_for_update(
      client_for({server.url("/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}")}),
      kWindows);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(server.count_requests_to("/windows/x86_64/nsis/0.1.0"), 1u);

  auto query =
      check_for_update(client_for({server.url("/q?v={{current_version}}&t={{target}}")}), kWindows);
  ASSERT_TRUE(query.ok()) << query.error().message;
  auto linux_query = check_for_update(
      client_for({server.url("/q?v={{current_version}}&t={{target}}")}, InstallerKind::Unknown),
      platform::linux_traits());
  // A version with build metadata: "+" is encoded so that a query does not read it as a space.
  auto built =
      check_for_update(client_for({server.url("/q?v={{current_version}}&k={{bundle_type}}")},
                                  InstallerKind::Unknown, "1.0.0+build.5"),
                       kWindows);
  // Four requests in order: the path check, then the Windows, Linux and build-metadata queries.
  // Because index 0 is the path request, the query assertions start at 1. The last one also shows
  // that an Unknown kind is written as "unknown".
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].query, "v=0.1.0&t=windows");
  EXPECT_EQ(requests[2].query, "v=0.1.0&t=linux");
  EXPECT_EQ(requests[3].query, "v=1.0.0%2Bbuild.5&k=unknown");
}

TEST(CheckForUpdate, SendsAcceptJsonAndTheUserAgentOverHttp11) {
  UpdateServer server({{"/a", ok_json(manifest("0.1.0"))}});
  ASSERT_TRUE(check_for_update(client_for({server.url("/a")}), kWindows).ok());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "tarnwell-updater/0.1.0");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
}

// The client's header is named "accept" in lower case, yet it replaces the default Accept. Header
// names are therefore matched without regard to case.
TEST(CheckForUpdate, AnAcceptHeaderOfTheClientWins) {
  UpdateServer server({{"/a", ok_json(manifest("0.1.0"))}});
  UpdateClient client = client_for({server.url("/a")});
  client.request.headers = {{"accept", "application/vnd.tarnwell+json"}};
  ASSERT_TRUE(check_for_update(client, kWindows).ok());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Accept"), "application/vnd.tarnwell+json");
}

// The relative Location is resolved against the first URL. /new is fetched once and gives the
// offer.
TEST(CheckForUpdate, FollowsRedirects) {
  UpdateServer server(
      {{"/old", Route{302, {{"Location", "/new"}}}}, {"/new", ok_json(manifest("0.2.0"))}});
  auto result = check_for_update(client_for({server.url("/old")}), kWindows);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(result->has_value());
  EXPECT_EQ(server.count_requests_to("/new"), 1u);
}

// The `plain` server has no certificate and so serves plain HTTP. The check fails and `plain` sees
// no request, so the downgrade is refused before anything is sent.
TEST(CheckForUpdate, AnHttpsEndpointIsNeverRedirectedToPlainHttp) {
  UpdateServer plain({{"/latest.json", ok_json(manifest("0.2.0"))}},
                     UpdateServer::Certificate::kNone);
  UpdateServer server({{"/a", Route{302, {{"Location", plain.url("/latest.json")}}}}});
  auto result = check_for_update(client_for({server.url("/a")}), kWindows);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(plain.count_requests_to("/latest.json"), 0u);
}

TEST(CheckForUpdate, VerifiesTheCertificateAndItsNameUnlessTold) {
  UpdateServer server({{"/a", ok_json(manifest("0.2.0"))}});
  // The system's store does not know the test CA.
  UpdateClient system_store = client_for({server.url("/a")});
  // Dropping `ca_bundle` falls back to the system store, which does not know the test CA. Setting
  // `dangerous_accept_invalid_certs` then lets the same request through.
  system_store.request.ca_bundle.reset();
  auto untrusted = check_for_update(system_store, kWindows);
  ASSERT_FALSE(untrusted.ok());
  EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos)
      << untrusted.error().message;
  system_store.request.dangerous_accept_invalid_certs = true;
  EXPECT_TRUE(check_for_update(system_store, kWindows).ok());

  UpdateServer misnamed({{"/a", ok_json(manifest("0.2.0"))}},
                        UpdateServer::Certificate::kForOtherName);
  UpdateClient client = client_for({misnamed.url("/a")});
  auto wrong_name = check_for_update(client, kWindows);
  ASSERT_FALSE(wrong_name.ok());
  // Zero requests: the name mismatch ends the TLS handshake before any HTTP request reaches the
  // server.
  EXPECT_EQ(misnamed.count_requests_to("/a"), 0u);
  client.request.dangerous_accept_invalid_hostnames = true;
  EXPECT_TRUE(check_for_update(client, kWindows).ok());
}

TEST(CheckForUpdate, UsesTheEnvironmentsProxyUnlessTurnedOff) {
  UpdateServer server({{"/a", ok_json(manifest("0.2.0"))}});
  std::string proxy = test::refused_url("");
  proxy.replace(0, 5, "http");  // http://127.0.0.1:<port>
  ::setenv("https_proxy", proxy.c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  UpdateClient client = client_for({server.url("/a")});
  auto through_proxy = check_for_update(client, kWindows);
  client.request.no_proxy = true;
  auto direct = check_for_update(client, kWindows);
  ::unsetenv("https_proxy");
  EXPECT_FALSE(through_proxy.ok());
  EXPECT_TRUE(direct.ok()) << direct.error().message;
  EXPECT_EQ(server.count_requests_to("/a"), 1u);
}

}  // namespace
}  // namespace tarnwell::updater
