// download_update against a real HTTPS server, with signatures made by the minisign command.
#include <gtest/gtest.h>

#include "plugins/updater/download.h"
#include "tests/integration/plugins/updater/test_server.h"

namespace tarnwell::updater {
namespace {

using test::Route;
using test::UpdateServer;

// Each test gets a fresh minisign key in SetUp. `dir_` holds the key and signature files, while
// `downloads_` is the separate folder passed to `download_update`, so the tests can check that it
// is left empty.
class DownloadUpdate : public ::testing::Test {
 protected:
  void SetUp() override { key_ = test::make_minisign_key(dir_.path()); }

  // The signature covers `signed_data`, not the served bytes. Passing `bytes + "x"` therefore
  // makes a package that does not match its signature. The offer trusts the test CA, and `form`
  // picks a prehashed or legacy signature.
  UpdateOffer offer_for(const std::string& url, const std::string& signed_data,
                        test::SignatureForm form = test::SignatureForm::kPrehashed) {
    UpdateOffer offer;
    offer.version = "0.2.0";
    offer.current_version = "0.1.0";
    offer.download_url = *parse_url(url);
    offer.signature = test::minisign_signature(key_, signed_data, dir_.path(), form);
    offer.pubkey = key_.public_key_base64;
    offer.app_name = "Tarnwell";
    offer.request.ca_bundle = test::test_pki().ca;
    return offer;
  }

  // `chunks` and `totals` get one entry per progress call, holding that call's length and the
  // total it reported. `finished` counts the completion callback, which lets tests tell a full
  // body from one that stopped early.
  struct Progress {
    std::vector<std::size_t> chunks;
    std::vector<std::optional<std::uint64_t>> totals;
    int finished = 0;
    std::size_t chunk_bytes() const {
      std::size_t n = 0;
      for (auto c : chunks) n += c;
      return n;
    }
  };

  // The first lambda runs once per received chunk and the second once when the body is complete.
  // Both capture `progress` by reference, so one Progress can collect the results of several
  // downloads.
  Result<PackageFile> download(const UpdateOffer& offer, Progress& progress) {
    return download_update(
        offer,
        [&progress](std::size_t length, std::optional<std::uint64_t> total) {
          progress.chunks.push_back(length);
          progress.totals.push_back(total);
        },
        [&progress] { ++progress.finished; }, downloads_.path());
  }

  // Records a failure of `bytes()` through EXPECT and then returns an empty string, so the
  // caller's comparison fails instead of crashing.
  static std::string contents(PackageFile& file) {
    auto bytes = file.bytes();
    EXPECT_TRUE(bytes.ok());
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }

  test::TempDir dir_;
  test::TempDir downloads_;
  test::MinisignKey key_;
};

// "MZ" followed by `i * 7 % 256` for i from 2. For example, size 4 gives "MZ" plus bytes 14 and
// 21. The pattern is deterministic and varied, so a misplaced or truncated chunk shows up in the
// comparison.
std::string package(std::size_t size) {
  std::string out = "MZ";
  for (std::size_t i = 2; i < size; ++i) out.push_back(static_cast<char>(i * 7 % 256));
  return out;
}

// 300 000 bytes is enough to arrive in more than one chunk, so the progress sums and per-chunk
// totals are really exercised.
TEST_F(DownloadUpdate, ReturnsTheVerifiedPackageWhole) {
  const std::string bytes = package(300'000);
  UpdateServer server({{"/p.exe", Route{200, {}, bytes}}});
  UpdateOffer offer = offer_for(server.url("/p.exe"), bytes);
  Progress progress;
  auto result = download(offer, progress);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->size(), bytes.size());
  EXPECT_EQ(contents(*result), bytes);
  // The package lives in a file without a name: nothing is left behind however the process ends.
  EXPECT_TRUE(std::filesystem::is_empty(downloads_.path()));
  EXPECT_EQ(progress.chunk_bytes(), bytes.size());
  EXPECT_GT(progress.chunks.size(), 1u);
  for (const auto& total : progress.totals) EXPECT_EQ(total, bytes.size());
  EXPECT_EQ(progress.finished, 1);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Accept"), "application/octet-stream");
  EXPECT_EQ(requests[0].header("User-Agent"), "tarnwell-updater/0.1.0");
}

TEST_F(DownloadUpdate, ALegacySignatureIsCheckedOverTheFile) {
  const std::string bytes = package(200'000);
  UpdateServer server({{"/p.exe", Route{200, {}, bytes}}});
  Progress progress;
  auto good =
      download(offer_for(server.url("/p.exe"), bytes, test::SignatureForm::kLegacy), progress);
  ASSERT_TRUE(good.ok()) << good.error().message;
  EXPECT_EQ(contents(*good), bytes);
  auto bad = download(offer_for(server.url("/p.exe"), bytes + "x", test::SignatureForm::kLegacy),
                      progress);
  EXPECT_FALSE(bad.ok());
}

TEST_F(DownloadUpdate, APackageThatDoesNotMatchItsSignatureIsRefused) {
  std::string bytes = package(1000);
  UpdateServer server({{"/p.exe", Route{200, {}, bytes}}});
  UpdateOffer offer = offer_for(server.url("/p.exe"), bytes + "x");
  Progress progress;
  auto result = download(offer, progress);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(progress.finished, 1);  // the body was complete; the check came after
}

// /missing has no route, so the server answers 404. 599 has no standard phrase, so the placeholder
// text is used. No chunk or completion callback fires, because the status is rejected before any
// body is read.
TEST_F(DownloadUpdate, AStatusOutsideSuccessIsAnErrorWithItsReasonPhrase) {
  UpdateServer server({{"/gone", Route{410, {}, "gone"}}, {"/odd", Route{599, {}, "odd"}}});
  Progress progress;
  auto missing = download(offer_for(server.url("/missing"), ""), progress);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Download request failed with status: 404 Not Found");
  auto gone = download(offer_for(server.url("/gone"), ""), progress);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message, "Download request failed with status: 410 Gone");
  auto odd = download(offer_for(server.url("/odd"), ""), progress);
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error().message, "Download request failed with status: 599 <unknown status code>");
  EXPECT_TRUE(progress.chunks.empty());
  EXPECT_EQ(progress.finished, 0);
}

// "+42" is still read as 42, so every progress call reports that total. The chunked route (fourth
// Route field) sends no Content-Length, and every total is then nullopt while the bytes still add
// up to 42.
TEST_F(DownloadUpdate, TheTotalComesFromAReadableContentLength) {
  const std::string bytes = package(42);
  UpdateServer server({{"/plus", Route{200, {{"Content-Length", "+42"}}, bytes}},
                       {"/chunked", Route{200, {}, bytes, true}}});
  Progress plus;
  auto with_total = download(offer_for(server.url("/plus"), bytes), plus);
  ASSERT_TRUE(with_total.ok()) << with_total.error().message;
  ASSERT_FALSE(plus.totals.empty());
  for (const auto& total : plus.totals) EXPECT_EQ(total, 42u);

  Progress chunked;
  auto without_total = download(offer_for(server.url("/chunked"), bytes), chunked);
  ASSERT_TRUE(without_total.ok()) << without_total.error().message;
  ASSERT_FALSE(chunked.totals.empty());
  for (const auto& total : chunked.totals) EXPECT_EQ(total, std::nullopt);
  EXPECT_EQ(chunked.chunk_bytes(), 42u);
}

// "abc" and "42 43" fail as well. No chunk is reported, so the header is rejected before any body
// is handed on.
TEST_F(DownloadUpdate, AContentLengthThatIsNotWhollyANumberFailsTheDownload) {
  // libcurl reads "1x2" as 1; the body would be cut to one byte.
  const std::string bytes = package(42);
  for (const char* length : {"1x2", "abc", "42 43"}) {
    UpdateServer server({{"/p.exe", Route{200, {{"Content-Length", length}}, bytes}}});
    Progress progress;
    auto result = download(offer_for(server.url("/p.exe"), bytes), progress);
    EXPECT_FALSE(result.ok()) << length;
    EXPECT_EQ(progress.finished, 0) << length;
    EXPECT_TRUE(progress.chunks.empty()) << length;
  }
}

// `slow` sends 65 536 bytes in 4096-byte pieces every 0.25 s, which is 16 pieces over about 4 s.
// Each gap is well inside the 3 s window, so it finishes. `trickle` sends one byte a second and is
// abandoned.
TEST_F(DownloadUpdate, AServerThatStallsIsGivenUpButASlowOneThatMovesIsNot) {
  const std::string bytes = package(64 * 1024);
  Route trickle{200, {}, bytes};
  trickle.pace = {{1, 1.0}};  // one byte a second
  Route slow{200, {}, bytes};
  slow.pace = {{4096, 0.25}};  // about 16 KiB a second, for four seconds
  UpdateServer server({{"/trickle", trickle}, {"/slow", slow}});

  UpdateOffer stalled = offer_for(server.url("/trickle"), bytes);
  stalled.request.stall_window = std::chrono::seconds(3);
  Progress progress;
  auto started = std::chrono::steady_clock::now();
  auto given_up = download(stalled, progress);
  EXPECT_FALSE(given_up.ok());
  // Well before the 18 hours the whole body would take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_EQ(progress.finished, 0);

  UpdateOffer moving = offer_for(server.url("/slow"), bytes);
  moving.request.stall_window = std::chrono::seconds(3);
  auto done = download(moving, progress);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(contents(*done), bytes);
}

// The fifth Route field ends the response after 1000 of the 5000 bytes. The download fails and the
// completion callback never runs.
TEST_F(DownloadUpdate, ABodyCutShortIsAnError) {
  const std::string bytes = package(5000);
  UpdateServer server({{"/p.exe", Route{200, {}, bytes, false, 1000}}});
  Progress progress;
  auto result = download(offer_for(server.url("/p.exe"), bytes), progress);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(progress.finished, 0);
}

// "ACCEPT" in capitals still replaces the default "application/octet-stream". It is sent again on
// the request that follows the redirect, which is `requests[1]`.
TEST_F(DownloadUpdate, FollowsRedirectsAndKeepsAGivenAccept) {
  const std::string bytes = package(100);
  UpdateServer server(
      {{"/latest", Route{302, {{"Location", "/p.exe"}}}}, {"/p.exe", Route{200, {}, bytes}}});
  UpdateOffer offer = offer_for(server.url("/latest"), bytes);
  offer.request.headers = {{"ACCEPT", "application/x-msdownload"}};
  Progress progress;
  auto result = download(offer, progress);
  ASSERT_TRUE(result.ok()) << result.error().message;
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/p.exe");
  EXPECT_EQ(requests[1].header("Accept"), "application/x-msdownload");
}

TEST_F(DownloadUpdate, AnHttpsDownloadIsNeverRedirectedToPlainHttp) {
  const std::string bytes = package(100);
  UpdateServer plain({{"/p.exe", Route{200, {}, bytes}}}, UpdateServer::Certificate::kNone);
  UpdateServer server({{"/latest", Route{302, {{"Location", plain.url("/p.exe")}}}}});
  Progress progress;
  EXPECT_FALSE(download(offer_for(server.url("/latest"), bytes), progress).ok());
  EXPECT_EQ(plain.count_requests_to("/p.exe"), 0u);
  EXPECT_TRUE(progress.chunks.empty());
}

// `offer_for` only needs some URL for signing; it is then swapped for a file and an ftp URL. Both
// are refused before any data moves.
TEST_F(DownloadUpdate, SchemesOtherThanHttpAreRefused) {
  Progress progress;
  UpdateOffer offer = offer_for("https://127.0.0.1/", "");
  offer.download_url = *parse_url("file:///etc/passwd");
  EXPECT_FALSE(download(offer, progress).ok());
  offer.download_url = *parse_url("ftp://127.0.0.1/p.exe");
  EXPECT_FALSE(download(offer, progress).ok());
  EXPECT_TRUE(progress.chunks.empty());
}

}  // namespace
}  // namespace tarnwell::updater
