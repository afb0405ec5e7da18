// What a hostile or broken release server can make the updater hold in memory: the process's peak
// resident size stays small while a manifest never ends or a package is far larger than memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "framework/platform/traits.h"
#include "plugins/updater/download.h"
#include "plugins/updater/install.h"
#include "plugins/updater/update.h"
#include "tests/integration/plugins/updater/test_server.h"

namespace tarnwell::updater {
namespace {

using test::Route;
using test::UpdateServer;

// One mebibyte (1,048,576 bytes); the caps and peak bounds below are written as multiples of it.
constexpr std::uint64_t kMiB = 1024 * 1024;

// AddressSanitizer keeps freed memory in quarantine and adds its own, so only a build without it
// shows the updater's own figure.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
#else
// Compilers that define neither __SANITIZE_ADDRESS__ nor __has_feature land here, so the peak
// checks run.
constexpr bool kMeasuresMemory = true;
#endif

// The endless manifest is served at "/a" and a valid one at "/b". The test expects the size-cap
// error, and it expects "/b" never to be requested, so an oversize manifest ends the check instead
// of falling through to the next endpoint.
TEST(UpdaterMemory, AManifestThatNeverEndsStopsAtTheCap) {
  // An opening bracket followed by 64 KiB of spaces is a JSON array that never closes, so no parse
  // can finish early. Each repeat is 65,537 bytes, so sixteen repeats (1,048,592 bytes) already
  // pass the 1 MiB cap.
  Route endless{200, {{"Content-Type", "application/json"}}, "[" + std::string(64 * 1024, ' ')};
  endless.endless = true;
  UpdateServer server({{"/a", endless}, {"/b", Route{200, {}, "{}"}}});

  // The reading is thrown away; it only restarts the peak so that the next call covers nothing but
  // the check.
  test::peak_resident_bytes_since_last_call();
  auto result = check_for_update(test::update_client_for({server.url("/a"), server.url("/b")}),
                                 platform::windows_traits());
  const std::uint64_t peak = test::peak_resident_bytes_since_last_call();

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "the release manifest is larger than 1 MiB");
  EXPECT_EQ(server.count_requests_to("/b"), 0u);
  if (kMeasuresMemory) {
    // The bound leaves room for the test process's own footprint while the server keeps sending
    // without end.
    EXPECT_LT(peak, 100 * kMiB);
  }
}

// Downloads 2 GiB through download_update while the progress callback totals what it was handed.
TEST(UpdaterMemory, APackageLargerThanMemoryGoesToItsFile) {
  constexpr std::uint64_t kSize = 2048 * kMiB;
  test::TempDir dir;
  test::TempDir downloads;
  test::MinisignKey key = test::make_minisign_key(dir.path());
  // The same zeros the server sends, as a sparse file, so signing it costs no disk.
  const std::filesystem::path zeros = dir.path() / "zeros.bin";
  test::write_file(zeros, "");
  std::filesystem::resize_file(zeros, kSize);

  Route route{200};
  // The server sends kSize zero bytes, the same content as the sparse file, so the signature made
  // over the file matches the downloaded bytes.
  route.zeros = kSize;
  UpdateServer server({{"/big.AppImage", route}});
  UpdateOffer offer;
  offer.version = "0.2.0";
  offer.download_url = *parse_url(server.url("/big.AppImage"));
  offer.signature = test::minisign_signature_of_file(key, zeros);
  offer.pubkey = key.public_key_base64;
  // The download has to trust the throwaway test CA that signed the server's certificate.
  offer.request.ca_bundle = test::test_pki().ca;

  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  test::peak_resident_bytes_since_last_call();
  auto file = download_update(
      offer,
      [&](std::size_t length, std::optional<std::uint64_t> expected) {
        received += length;
        total = expected;
      },
      [] {}, downloads.path());
  const std::uint64_t peak = test::peak_resident_bytes_since_last_call();

  ASSERT_TRUE(file.ok()) << file.error().message;
  // Three separate checks: the file on disk is complete, every byte went through the callback, and
  // the announced total was the full size.
  EXPECT_EQ(file->size(), kSize);
  EXPECT_EQ(received, kSize);
  EXPECT_EQ(total, kSize);
  if (kMeasuresMemory) {
    // The package is 2048 MiB, so staying under 150 MiB means only a small part of it was ever in
    // memory at once.
    EXPECT_LT(peak, 150 * kMiB);
  }
}

TEST(UpdaterMemory, AnAppImageIsCopiedIntoPlaceWithoutPassingThroughMemory) {
  constexpr std::uint64_t kSize = 512 * kMiB;
  test::TempDir downloads;
  test::TempDir bundle;
  const std::filesystem::path running = bundle.path() / "Tarnwell.AppImage";
  // The running file starts with a short text, so the size check after the install shows it was
  // replaced.
  test::write_file(running, "old program");
  // The package is built in the downloads folder by appending to it, as a download would fill it.
  auto package = PackageFile::create(downloads.path());
  ASSERT_TRUE(package.ok()) << package.error().message;
  // An AppImage of type 2 (a position-independent ELF executable), then zeros.
  const std::string head(
      "\x7f"
      "ELF\x02\x01\x01\x00"
      "AI\x02\x00\x00\x00\x00\x00"
      "\x03\x00",
      18);
  ASSERT_TRUE(package->append(std::as_bytes(std::span(head))).ok());
  // The loop appends 1 MiB of zeros at a time until the size reaches kSize. Because the 18-byte
  // head comes first, it stops after 512 appends at 512 MiB + 18 bytes.
  const std::vector<std::byte> zeros(kMiB);
  while (package->size() < kSize) ASSERT_TRUE(package->append(zeros).ok());

  InstallRequest request;
  request.installer_kind = InstallerKind::AppImage;
  InstallServices services;
  services.running_file = running;
  std::uint64_t started_size = 0;
  // Records the size of the program the installer asks to start. Returning an empty Status reports
  // success without starting anything.
  services.start_program = [&](const std::filesystem::path& program) -> Status {
    started_size = std::filesystem::file_size(program);
    return {};
  };
  test::peak_resident_bytes_since_last_call();
  // The install uses the Linux traits, since an AppImage replaces the running file itself.
  const Status installed = install_update(platform::linux_traits(), request, *package, services);
  const std::uint64_t peak = test::peak_resident_bytes_since_last_call();

  ASSERT_TRUE(installed.ok()) << installed.error().message;
  // Both the started program and the running path must hold the whole package, not a part of it.
  EXPECT_EQ(started_size, package->size());
  EXPECT_EQ(std::filesystem::file_size(running), package->size());
  if (kMeasuresMemory) {
    EXPECT_LT(peak, 150 * kMiB);
  }
}

}  // namespace
}  // namespace tarnwell::updater
