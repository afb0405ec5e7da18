// The AppImage road from a real HTTPS download to the replaced program file: a signed package
// that is not an AppImage, and a new program that cannot be started, leave the running file as
// it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/platform/traits.h"
#include "plugins/updater/download.h"
#include "plugins/updater/install_offer.h"
#include "tests/integration/plugins/updater/test_server.h"

namespace tarnwell::updater {
namespace {

using test::Route;
using test::UpdateServer;
using testing::ElementsAre;

class AppImageUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = test::make_minisign_key(keys_.path());
    running_ = bundle_.path() / "Tarnwell.AppImage";
    test::write_file(running_, old_program_);
    services_.temp_folder = downloads_.path();
    services_.running_file = running_;
    services_.start_program = [this](const std::filesystem::path& program) -> Status {
      started_.push_back(test::read_file(program));
      if (start_fails_) return fail("Exec format error");
      return {};
    };
  }

  // Serves `package` signed with the program's key, downloads it as the update road does and
  // hands it to the install step.
  Status download_and_install(const std::string& package) {
    UpdateServer server({{"/Tarnwell.AppImage", Route{200, {}, package}}});
    UpdateOffer offer;
    offer.version = "0.2.0";
    offer.current_version = "0.1.0";
    offer.download_url = *parse_url(server.url("/Tarnwell.AppImage"));
    offer.signature = test::minisign_signature(key_, package, keys_.path());
    offer.pubkey = key_.public_key_base64;
    offer.app_name = "Tarnwell";
    offer.installer_kind = InstallerKind::AppImage;
    offer.request.ca_bundle = test::test_pki().ca;
    auto file = download_update(offer, nullptr, nullptr, downloads_.path());
    if (!file) return file.error();
    return install_update(platform::linux_traits(), offer, *file, services_);
  }

  std::vector<std::string> bundle_names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bundle_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  const std::string old_program_ = std::string(
                                       "\x7f"
                                       "ELF\x02\x01\x01\x00"
                                       "AI\x02",
                                       11) +
                                   " 0.1.0";
  test::TempDir keys_, bundle_, downloads_;
  test::MinisignKey key_;
  std::filesystem::path running_;
  InstallServices services_;
  std::vector<std::string> started_;
  bool start_fails_ = false;
};

std::string appimage_package() {
  return std::string(
             "\x7f"
             "ELF\x02\x01\x01\x00"
             "AI\x02\x00\x00\x00\x00\x00"
             "\x03\x00",
             18) +
         std::string(100'000, 'n');
}

TEST_F(AppImageUpdate, ASignedWindowsInstallerLeavesTheAppImageByteIdentical) {
  const Status installed = download_and_install("MZ\x90" + std::string(100'000, 'w'));
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message,
            "the update package is not an AppImage; the running program is kept");
  EXPECT_EQ(test::read_file(running_), old_program_);
  EXPECT_THAT(bundle_names(), ElementsAre("Tarnwell.AppImage"));
  EXPECT_TRUE(started_.empty());
}

TEST_F(AppImageUpdate, ASignedAppImageReplacesTheFileAndIsStarted) {
  ASSERT_TRUE(download_and_install(appimage_package()).ok());
  EXPECT_EQ(test::read_file(running_), appimage_package());
  EXPECT_THAT(started_, ElementsAre(appimage_package()));
  EXPECT_THAT(bundle_names(), ElementsAre("Tarnwell.AppImage"));
}

TEST_F(AppImageUpdate, ANewProgramThatCannotStartBringsTheOldFileBack) {
  start_fails_ = true;
  const Status installed = download_and_install(appimage_package());
  ASSERT_FALSE(installed.ok());
  EXPECT_THAT(installed.error().message, testing::HasSubstr("the previous one is back"));
  // The start was tried with the new file in place; afterwards the old one is back, alone.
  EXPECT_THAT(started_, ElementsAre(appimage_package()));
  EXPECT_EQ(test::read_file(running_), old_program_);
  EXPECT_THAT(bundle_names(), ElementsAre("Tarnwell.AppImage"));
}

}  // namespace
}  // namespace tarnwell::updater
