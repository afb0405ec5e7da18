// The Windows install step run with the Windows traits on this host: real temporary folders, a
// launcher and an exit function that record what they were asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "framework/platform/traits.h"
#include "plugins/updater/install.h"
#include "plugins/updater/install_offer.h"
#include "tests/integration/plugins/updater/test_support.h"

namespace tarnwell::updater {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using namespace testing_support;

class WindowsInstall : public testing::Test {
 protected:
  // The launchers keep a pointer to events_, so hooks, launches and exits all land in one ordered
  // list.
  WindowsInstall() : launcher_(&events_), failing_launcher_(&events_, true) {
    request_.app_name = "Tarnwell";
    request_.version = "0.2.0";
    request_.own_arguments = {"C:\\Program Files\\Tarnwell\\tarnwell.exe"};
    request_.before_exit = [this] { events_.push_back("before_exit"); };
    services_.temp_folder = temp_.path();
    services_.launcher = &launcher_;
    // Records the exit code instead of ending the process, so install_update returns and the test
    // can inspect the results.
    services_.exit_process = [this](int code) {
      events_.push_back("exit " + std::to_string(code));
    };
    // Reads only environment_, so a test sets variables such as SYSTEMROOT there. An unset name
    // gives std::nullopt, not an empty string.
    services_.environment = [this](const std::string& name) -> std::optional<std::string> {
      const auto it = environment_.find(name);
      if (it == environment_.end()) return std::nullopt;
      return it->second;
    };
  }

  Status install(const std::vector<std::uint8_t>& package) {
    return install_update(platform::windows_traits(), request_, package, services_);
  }

  // The one update folder the install made, checked against the fixed name form.
  std::filesystem::path only_update_folder() {
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void. On a count mismatch it returns an empty path, and the later checks fail.
    const auto names = folder_names(temp_.path());
    EXPECT_EQ(names.size(), 1u);
    if (names.size() != 1) return {};
    // Requires exactly six letters or digits after the fixed prefix. The dots are escaped so they
    // match only literal dots.
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Tarnwell-0\\.2\\.0-updater-[A-Za-z0-9]{6}")))
        << names[0];
    return temp_.path() / names[0];
  }

  void expect_nothing_left_and_nothing_started() {
    EXPECT_THAT(folder_names(temp_.path()), IsEmpty());
    EXPECT_THAT(launcher_.launches, IsEmpty());
    EXPECT_THAT(events_, IsEmpty());
  }

  // temp_ is declared first, so it exists before the constructor copies its path into services_
  // and is destroyed last. events_ comes before both launchers, which hold a pointer to it.
  TempFolder temp_;
  std::vector<std::string> events_;
  RecordingLauncher launcher_;
  RecordingLauncher failing_launcher_;
  std::map<std::string, std::string> environment_;
  InstallRequest request_;
  InstallServices services_;
};

// The lengths are given explicitly because the first constant holds a zero byte that would end a
// plain C string. Which constant is passed decides whether the install writes an .exe or an .msi.
const std::string kNsisPackage = std::string("MZ\x90\x00", 4) + "nsis installer body";
const std::string kMsiPackage = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi body";

TEST_F(WindowsInstall, NsisPackageIsWrittenLaunchedAndEndsTheProcessWithZero) {
  ASSERT_TRUE(install(bytes_of(kNsisPackage)).ok());

  const auto folder = only_update_folder();
  EXPECT_THAT(folder_names(folder), ElementsAre("Tarnwell-0.2.0-installer.exe"));
  const auto installer = folder / "Tarnwell-0.2.0-installer.exe";
  EXPECT_EQ(read_file(installer), kNsisPackage);
  ASSERT_EQ(launcher_.launches.size(), 1u);
  EXPECT_EQ(launcher_.launches[0].program, installer.string());
  // own_arguments holds only the program itself, so nothing follows /ARGS; the first argument is
  // not passed on.
  EXPECT_EQ(launcher_.launches[0].parameters, "/P /R /UPDATE /ARGS");
  EXPECT_THAT(events_, ElementsAre("before_exit", "start", "exit 0"));
}

TEST_F(WindowsInstall, NsisInstallerGetsTheProgramsOwnArgumentsEscaped) {
  request_.own_arguments = {"C:\\Tarnwell\\tarnwell.exe", "--minimized", "a b"};
  ASSERT_TRUE(install(bytes_of(kNsisPackage)).ok());
  ASSERT_EQ(launcher_.launches.size(), 1u);
  // The program path is dropped, and "a b" is quoted because of its space, while "--minimized"
  // needs no quotes.
  EXPECT_EQ(launcher_.launches[0].parameters, "/P /R /UPDATE /ARGS --minimized \"a b\"");
}

TEST_F(WindowsInstall, OfferCarriesNamesModeArgumentsAndHook) {
  UpdateOffer offer;
  offer.app_name = "Tarnwell";
  offer.version = "1.0.0-rc.1";
  offer.install_mode = WindowsInstallMode::Quiet;
  offer.installer_args = {"/D=C:\\Apps"};
  offer.own_arguments = {"tarnwell.exe", "--minimized"};
  offer.before_exit = [this] { events_.push_back("offer hook"); };
  ASSERT_TRUE(
      install_update(platform::windows_traits(), offer, bytes_of(kNsisPackage), services_).ok());
  const auto names = folder_names(temp_.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(names[0], std::regex("Tarnwell-1\\.0\\.0-rc\\.1-updater-[A-Za-z0-9]{6}")));
  EXPECT_THAT(folder_names(temp_.path() / names[0]),
              ElementsAre("Tarnwell-1.0.0-rc.1-installer.exe"));
  ASSERT_EQ(launcher_.launches.size(), 1u);
  // Quiet mode gives /S where the default request gives /P, and installer_args come after the
  // program's own arguments.
  EXPECT_EQ(launcher_.launches[0].parameters, "/S /R /UPDATE /ARGS --minimized /D=C:\\Apps");
  // Only the offer's hook shows up, because request_ plays no part in this call.
  EXPECT_THAT(events_, ElementsAre("offer hook", "start", "exit 0"));
}

TEST_F(WindowsInstall, MsiPackageStartsMsiexecFromSystemRoot) {
  environment_["SYSTEMROOT"] = "C:\\Windows";
  ASSERT_TRUE(install(bytes_of(kMsiPackage)).ok());

  const auto folder = only_update_folder();
  const auto installer = folder / "Tarnwell-0.2.0-installer.msi";
  EXPECT_EQ(read_file(installer), kMsiPackage);
  ASSERT_EQ(launcher_.launches.size(), 1u);
  // SYSTEMROOT joined with System32\msiexec.exe gives the full path.
  EXPECT_EQ(launcher_.launches[0].program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(launcher_.launches[0].parameters,
            "/i \"" + installer.string() +
                "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
  EXPECT_THAT(events_, ElementsAre("before_exit", "start", "exit 0"));
}

TEST_F(WindowsInstall, MsiexecIsStartedByNameWithoutSystemRoot) {
  // environment_ is empty, so the lookup returns nullopt and msiexec is started by its bare name.
  ASSERT_TRUE(install(bytes_of(kMsiPackage)).ok());
  ASSERT_EQ(launcher_.launches.size(), 1u);
  EXPECT_EQ(launcher_.launches[0].program, "msiexec.exe");
}

TEST_F(WindowsInstall, ProcessEndsWithZeroAndKeepsTheFolderWhenTheLaunchFails) {
  services_.launcher = &failing_launcher_;
  ASSERT_TRUE(install(bytes_of(kNsisPackage)).ok());
  // A failed launch is not reported as an error: the hook and the exit still run, and the written
  // installer stays on disk.
  EXPECT_THAT(events_, ElementsAre("before_exit", "start", "exit 0"));
  EXPECT_THAT(folder_names(only_update_folder()), ElementsAre("Tarnwell-0.2.0-installer.exe"));
}

TEST_F(WindowsInstall, UnrecognisedPackagesFailBeforeAnythingIsWritten) {
  for (const std::string& package : {std::string("M"), std::string("PK00PK\x03\x05", 8),
                                     std::string("PK00PK\x03", 7), std::string()}) {
    const Status status = install(bytes_of(package));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "invalid updater binary format");
    // The check runs after every package, because each case must leave the temporary folder empty
    // and record no events.
    expect_nothing_left_and_nothing_started();
  }
}

TEST_F(WindowsInstall, FolderNameAlreadyTakenIsNeverReused) {
  const auto taken = temp_.path() / "Tarnwell-0.2.0-updater-aaaaaa";
  std::filesystem::create_directory(taken);
  write_file(taken / "someone-elses.txt", "keep");
  std::vector<std::string> suffixes = {"aaaaaa", "bbbbbb"};
  // Hands out the scripted suffixes in order. The first names a folder that already exists, so the
  // install must ask again and use the second.
  services_.random_suffix = [&] {
    std::string next = suffixes.front();
    suffixes.erase(suffixes.begin());
    return next;
  };
  ASSERT_TRUE(install(bytes_of(kNsisPackage)).ok());
  // The file in the existing folder is untouched, which shows the folder was neither reused nor
  // cleaned.
  EXPECT_THAT(folder_names(taken), ElementsAre("someone-elses.txt"));
  EXPECT_THAT(folder_names(temp_.path() / "Tarnwell-0.2.0-updater-bbbbbb"),
              ElementsAre("Tarnwell-0.2.0-installer.exe"));
}

TEST_F(WindowsInstall, UnwritableTemporaryFolderIsAnErrorAndStartsNothing) {
  // The parent of the folder to create does not exist, so creating the update folder fails.
  services_.temp_folder = temp_.path() / "missing";
  const Status status = install(bytes_of(kNsisPackage));
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message, testing::HasSubstr("cannot create the update folder"));
  expect_nothing_left_and_nothing_started();
}

TEST_F(WindowsInstall, ZipWithTopLevelExeLaunchesTheExtractedInstaller) {
  request_.own_arguments = {"tarnwell.exe", "--minimized"};
  ASSERT_TRUE(
      install(make_zip({{"readme.txt", ZipEntry::Kind::File, "hello"},
                        {"docs/", ZipEntry::Kind::Folder, ""},
                        {"Tarnwell_0.2.0_x64-setup.exe", ZipEntry::Kind::File, "MZ setup"}}))
          .ok());
  const auto folder = only_update_folder();
  // Everything in the archive is extracted, folder entries included, not just the installer.
  EXPECT_THAT(folder_names(folder),
              ElementsAre("Tarnwell_0.2.0_x64-setup.exe", "docs", "readme.txt"));
  EXPECT_EQ(read_file(folder / "Tarnwell_0.2.0_x64-setup.exe"), "MZ setup");
  ASSERT_EQ(launcher_.launches.size(), 1u);
  EXPECT_EQ(launcher_.launches[0].program, (folder / "Tarnwell_0.2.0_x64-setup.exe").string());
  // The program's own path is dropped, which leaves "--minimized" after /ARGS.
  EXPECT_EQ(launcher_.launches[0].parameters, "/P /R /UPDATE /ARGS --minimized");
  EXPECT_THAT(events_, ElementsAre("before_exit", "start", "exit 0"));
}

TEST_F(WindowsInstall, ZipWithTopLevelMsiLaunchesMsiexec) {
  ASSERT_TRUE(
      install(make_zip({{"Tarnwell_0.2.0_x64_en-US.msi", ZipEntry::Kind::File, "msi"}})).ok());
  const auto folder = only_update_folder();
  ASSERT_EQ(launcher_.launches.size(), 1u);
  EXPECT_EQ(launcher_.launches[0].program, "msiexec.exe");
  EXPECT_EQ(launcher_.launches[0].parameters,
            "/i \"" + (folder / "Tarnwell_0.2.0_x64_en-US.msi").string() +
                "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST_F(WindowsInstall, ZipWithoutTopLevelInstallerFailsAndRemovesItsFolder) {
  // The cases are an installer only inside a subfolder (with and without its folder entry),
  // upper-case and mixed-case extensions (neither accepted), and an empty archive.
  const std::vector<std::vector<ZipEntry>> archives = {
      {{"bin/", ZipEntry::Kind::Folder, ""}, {"bin/setup.exe", ZipEntry::Kind::File, "MZ"}},
      {{"bin/setup.exe", ZipEntry::Kind::File, "MZ"}},
      {{"SETUP.EXE", ZipEntry::Kind::File, "MZ"}},
      {{"Setup.Msi", ZipEntry::Kind::File, "msi"}, {"readme.txt", ZipEntry::Kind::File, "x"}},
      {}};
  for (const auto& entries : archives) {
    const Status status = install(make_zip(entries));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "binary for the current target not found in the archive");
    expect_nothing_left_and_nothing_started();
  }
}

TEST_F(WindowsInstall, UnreadableZipFailsAndRemovesItsFolder) {
  auto archive = make_zip({{"setup.exe", ZipEntry::Kind::File, std::string(4096, 'x')}});
  // Halving the archive cuts off its end, including the trailing directory that make_zip writes on
  // close.
  archive.resize(archive.size() / 2);
  EXPECT_FALSE(install(archive).ok());
  expect_nothing_left_and_nothing_started();
  // A zip-like start followed by text that is no valid archive; the explicit length of 22 covers
  // the whole string.
  EXPECT_FALSE(install(bytes_of(std::string("PK\x03\x04 not really a zip", 22))).ok());
  expect_nothing_left_and_nothing_started();
}

// Archives whose entries would land outside the update folder ("zip slip"). Each is refused, the
// update folder is removed, and nothing appears beside it.
TEST_F(WindowsInstall, ZipEntriesLeadingOutsideTheFolderAreRefused) {
  // A sibling of the update folder, so an entry that climbs out one level lands where the checks
  // below look.
  const auto outside = temp_.path() / "outside";
  std::filesystem::create_directory(outside);
  const std::vector<std::vector<ZipEntry>> archives = {
      {{"setup.exe", ZipEntry::Kind::File, "MZ"}, {"../evil.exe", ZipEntry::Kind::File, "MZ"}},
      {{"../outside/evil.exe", ZipEntry::Kind::File, "MZ"}},
      {{"sub/../../outside/evil.exe", ZipEntry::Kind::File, "MZ"}},
      {{"..\\outside\\evil.exe", ZipEntry::Kind::File, "MZ"}},
      {{(outside / "evil.exe").string(), ZipEntry::Kind::File, "MZ"}},
      // A link out, then a file written through it.
      {{"link", ZipEntry::Kind::Symlink, "../outside"},
       {"link/evil.exe", ZipEntry::Kind::File, "MZ"}},
      {{"link", ZipEntry::Kind::Symlink, outside.string()},
       {"link/evil.exe", ZipEntry::Kind::File, "MZ"}},
      // Links that stay inside on their own but climb out together.
      {{"here", ZipEntry::Kind::Symlink, "."},
       {"up", ZipEntry::Kind::Symlink, "here/.."},
       {"up/outside/evil.exe", ZipEntry::Kind::File, "MZ"}},
      // A file written through a link that points inside is refused too.
      {{"sub/", ZipEntry::Kind::Folder, ""},
       {"alias", ZipEntry::Kind::Symlink, "sub"},
       {"alias/setup.exe", ZipEntry::Kind::File, "MZ"}},
  };
  for (std::size_t i = 0; i < archives.size(); ++i) {
    // Every archive runs in the same fixture, so the checks after each one also show that a
    // refused install leaves nothing behind for the next.
    const Status status = install(make_zip(archives[i]));
    EXPECT_FALSE(status.ok()) << "archive " << i;
    // Only "outside" remains, so the update folder was removed after the refusal.
    EXPECT_THAT(folder_names(temp_.path()), ElementsAre("outside")) << "archive " << i;
    EXPECT_THAT(folder_names(outside), IsEmpty()) << "archive " << i;
    EXPECT_THAT(launcher_.launches, IsEmpty());
    EXPECT_THAT(events_, IsEmpty());
  }
  // Looks one level further up, in the system temporary folder, for a file that climbed out twice.
  EXPECT_THAT(folder_names(temp_.path().parent_path()),
              testing::Not(testing::Contains("evil.exe")));
}

TEST_F(WindowsInstall, LinksThatStayInsideAreExtracted) {
  // A link that points inside the folder is kept, and a top-level link named setup.exe counts as
  // the installer.
  ASSERT_TRUE(install(make_zip({{"real/", ZipEntry::Kind::Folder, ""},
                                {"real/setup.bin", ZipEntry::Kind::File, "MZ"},
                                {"setup.exe", ZipEntry::Kind::Symlink, "real/setup.bin"}}))
                  .ok());
  const auto folder = only_update_folder();
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "setup.exe"));
  // read_file follows the link, so this reads real/setup.bin through it.
  EXPECT_EQ(read_file(folder / "setup.exe"), "MZ");
  ASSERT_EQ(launcher_.launches.size(), 1u);
}

}  // namespace
}  // namespace tarnwell::updater
