// The Linux install step: an AppImage bundle has its running file replaced by the new package.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/platform/traits.h"
#include "plugins/updater/install.h"
#include "tests/integration/plugins/updater/test_support.h"

namespace tarnwell::updater {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using namespace testing_support;

class LinuxInstall : public testing::Test {
 protected:
  LinuxInstall() : launcher_(&events_) {
    running_ = temp_.path() / "Tarnwell.AppImage";
    write_file(running_, "old program");
    ::chmod(running_.c_str(), 0751);
    request_.app_name = "Tarnwell";
    request_.version = "0.2.0";
    request_.before_exit = [this] { events_.push_back("before_exit"); };
    request_.installer_kind = InstallerKind::AppImage;
    services_.temp_folder = temp_.path();
    services_.launcher = &launcher_;
    services_.exit_process = [this](int code) {
      events_.push_back("exit " + std::to_string(code));
    };
    services_.running_file = running_;
  }

  Status install(const std::string& package) {
    const auto bytes = bytes_of(package);
    return install_update(platform::linux_traits(), request_, bytes, services_);
  }

  static mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  TempFolder temp_;
  std::filesystem::path running_;
  std::vector<std::string> events_;
  RecordingLauncher launcher_;
  InstallRequest request_;
  InstallServices services_;
};

TEST_F(LinuxInstall, AppImageReplacesTheRunningFileKeepingItsPermissions) {
  // A reader that opened the old file (as the running program has) keeps seeing it: the new file
  // was renamed over the old one, not written into it.
  const int old_file = ::open(running_.c_str(), O_RDONLY);
  ASSERT_GE(old_file, 0);

  ASSERT_TRUE(install("\x7f"
                      "ELF new program")
                  .ok());

  EXPECT_EQ(read_file(running_),
            "\x7f"
            "ELF new program");
  EXPECT_EQ(permissions(running_), 0751u);
  EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
  char buffer[32] = {};
  EXPECT_EQ(::pread(old_file, buffer, sizeof buffer, 0), 11);
  EXPECT_STREQ(buffer, "old program");
  ::close(old_file);
  // Restarting is the caller's step; the install neither launches nor exits nor cleans up.
  EXPECT_THAT(events_, IsEmpty());
}

TEST_F(LinuxInstall, LinkToTheAppImageKeepsPointingAtTheReplacedFile) {
  const auto link = temp_.path() / "tarnwell";
  std::filesystem::create_symlink(running_, link);
  services_.running_file = link;
  ASSERT_TRUE(install("new").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(running_), "new");
}

TEST_F(LinuxInstall, OtherBundleKindsInstallNothing) {
  for (const InstallerKind kind : {InstallerKind::Deb, InstallerKind::Rpm, InstallerKind::Unknown,
                                   InstallerKind::Nsis, InstallerKind::Msi}) {
    request_.installer_kind = kind;
    EXPECT_FALSE(install("new").ok()) << installer_kind_name(kind);
    EXPECT_EQ(read_file(running_), "old program");
    EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
    EXPECT_THAT(events_, IsEmpty());
  }
}

TEST_F(LinuxInstall, MissingRunningFileIsAnErrorAndLeavesNothing) {
  services_.running_file = temp_.path() / "gone.AppImage";
  EXPECT_FALSE(install("new").ok());
  EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
}

TEST(AppImageRunningFile, PrefersTheRuntimesVariable) {
  EXPECT_EQ(
      appimage_running_file(std::string("/home/u/Tarnwell.AppImage"), "/tmp/.mount_x/usr/bin/t"),
      "/home/u/Tarnwell.AppImage");
  EXPECT_EQ(appimage_running_file(std::nullopt, "/opt/tarnwell/tarnwell"),
            "/opt/tarnwell/tarnwell");
  EXPECT_EQ(appimage_running_file(std::string(), "/opt/tarnwell/tarnwell"),
            "/opt/tarnwell/tarnwell");
}

}  // namespace
}  // namespace tarnwell::updater
