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

// Each test runs with an "old program" file with mode 0751 standing in for the running AppImage.
// `events_` records, in order, every `before_exit`, `exit` and `start` call, and the launcher
// records into the same list. `start_fails_` makes the start service fail.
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
    // Logs the started file's name together with its contents at start time. This proves the new
    // package was already in place when it was launched.
    services_.start_program = [this](const std::filesystem::path& program) -> Status {
      events_.push_back("start " + program.filename().string() + ": " + read_file(program));
      if (start_fails_) return fail("Exec format error");
      return {};
    };
  }

  Status install(const std::string& package) {
    const auto bytes = bytes_of(package);
    return install_update(platform::linux_traits(), request_, bytes, services_);
  }

  // Masks with 07777, so the setuid, setgid and sticky bits are compared along with rwx.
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
  bool start_fails_ = false;
};

// The first bytes of an AppImage of type 2: an ELF executable (position-independent, little
// endian, 64-bit) with "AI" 2 in its identification padding.
std::string appimage(const std::string& rest) {
  std::string head(
      "\x7f"
      "ELF\x02\x01\x01\x00"
      "AI\x02\x00\x00\x00\x00\x00"
      "\x03\x00",
      18);
  return head + rest;
}

// 11 is the length of "old program". The folder listing shows that no temporary file is left
// beside the replaced one.
TEST_F(LinuxInstall, AppImageReplacesTheRunningFileKeepingItsPermissionsAndStartsIt) {
  // A reader that opened the old file (as the running program has) keeps seeing it: the new file
  // was renamed over the old one, not written into it.
  const int old_file = ::open(running_.c_str(), O_RDONLY);
  ASSERT_GE(old_file, 0);

  const std::string package = appimage("new program");
  ASSERT_TRUE(install(package).ok());

  EXPECT_EQ(read_file(running_), package);
  EXPECT_EQ(permissions(running_), 0751u);
  EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
  char buffer[32] = {};
  EXPECT_EQ(::pread(old_file, buffer, sizeof buffer, 0), 11);
  EXPECT_STREQ(buffer, "old program");
  ::close(old_file);
  // The new file is started once it is in place; ending this process is the caller's step.
  EXPECT_THAT(events_, ElementsAre("start Tarnwell.AppImage: " + package));
}

// With `running_file` being a symlink, the new contents go to the target. The link itself stays a
// link, and the folder holds just the two names.
TEST_F(LinuxInstall, LinkToTheAppImageKeepsPointingAtTheReplacedFile) {
  const auto link = temp_.path() / "tarnwell";
  std::filesystem::create_symlink(running_, link);
  services_.running_file = link;
  ASSERT_TRUE(install(appimage("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(running_), appimage("new"));
  EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage", "tarnwell"));
}

// Rejected inputs: a Windows-style package, the header with the three bytes at offset 8 zeroed, a
// different byte at offset 16, the header cut to 17 of its 18 bytes, a different byte at offset
// 10, and a shell script. None of them may touch the file or start anything.
TEST_F(LinuxInstall, APackageThatIsNoAppImageLeavesTheRunningFileAlone) {
  const std::string elf_executable = appimage("x").replace(8, 3, std::string(3, '\0'));
  const std::string shared_library = appimage("x").replace(16, 1, "\x01");
  for (const std::string& package :
       {std::string("MZ\x90\x00 installer"), elf_executable, shared_library,
        appimage("x").substr(0, 17), appimage("x").replace(10, 1, "\x03"),
        std::string("#!/bin/sh\necho new\n")}) {
    const Status installed = install(package);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().message,
              "the update package is not an AppImage; the running program is kept");
    EXPECT_EQ(read_file(running_), "old program");
    EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
    EXPECT_THAT(events_, IsEmpty());
  }
}

// Checked directly with `is_appimage`, without going through an install.
TEST(IsAppImage, BigEndianAndType1AppImagesAreAccepted) {
  std::string big_endian = appimage("x");
  big_endian[5] = 2;
  std::swap(big_endian[16], big_endian[17]);
  std::string type1 = appimage("x");
  type1[10] = 1;
  type1[16] = 2;  // a fixed-address executable
  for (const std::string& package : {big_endian, type1}) {
    EXPECT_TRUE(is_appimage(bytes_of(package))) << package;
  }
}

// When the start fails, the old contents and the 0751 mode come back, no extra file is left, and
// no exit is requested. The start error text is kept at the end of the message.
TEST_F(LinuxInstall, AFailingStartPutsThePreviousFileBack) {
  start_fails_ = true;
  const Status installed = install(appimage("new program"));
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message,
            "cannot start the new program, the previous one is back: Exec format error");
  EXPECT_THAT(events_, ElementsAre("start Tarnwell.AppImage: " + appimage("new program")));
  EXPECT_EQ(read_file(running_), "old program");
  EXPECT_EQ(permissions(running_), 0751u);
  EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
}

// Even a well-formed AppImage package is refused on Linux when the bundle kind is anything other
// than AppImage.
TEST_F(LinuxInstall, OtherBundleKindsInstallNothing) {
  for (const InstallerKind kind : {InstallerKind::Deb, InstallerKind::Rpm, InstallerKind::Unknown,
                                   InstallerKind::Nsis, InstallerKind::Msi}) {
    request_.installer_kind = kind;
    EXPECT_FALSE(install(appimage("new")).ok()) << installer_kind_name(kind);
    EXPECT_EQ(read_file(running_), "old program");
    EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
    EXPECT_THAT(events_, IsEmpty());
  }
}

TEST_F(LinuxInstall, MissingRunningFileIsAnErrorAndLeavesNothing) {
  services_.running_file = temp_.path() / "gone.AppImage";
  EXPECT_FALSE(install(appimage("new")).ok());
  EXPECT_THAT(folder_names(temp_.path()), ElementsAre("Tarnwell.AppImage"));
}

// The first argument, when present and not empty, is the file to replace. Both nullopt and an
// empty string fall back to the program's own path.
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
