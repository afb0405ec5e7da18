/*
 * Pins the command-line texts handed to Windows installers. escape_nsis_argument and
 * escape_msi_argument quote one argument by each installer's rules and replace invalid UTF-8.
 * nsis_installer_arguments and msi_installer_arguments assemble a full list from the install mode,
 * the app's own arguments and any extra installer arguments, and join_installer_parameters joins a
 * list into one text. msiexec_program picks the program path from an optional system root.
 */
#include "plugins/updater/installer_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell::updater {
namespace {

struct EscapeCase {
  std::string input;
  std::string expected;
};

class NsisEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(NsisEscape, MatchesInstallerCommandLineRules) {
  // Space, tab, the empty text and "/S" force quoting, while a lone quote only gains a backslash.
  // "C:\My Files\" gains a second trailing backslash so that it cannot escape the closing quote.
  EXPECT_EQ(escape_nsis_argument(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NsisEscape,
    testing::Values(
        EscapeCase{"a b", "\"a b\""}, EscapeCase{"/S", "\"/S\""},
        EscapeCase{"C:\\My Files\\", "\"C:\\My Files\\\\\""}, EscapeCase{"x\"y", "x\\\"y"},
        EscapeCase{"", "\"\""}, EscapeCase{"--minimized", "--minimized"},
        EscapeCase{"tab\there", "\"tab\there\""},
        // Backslashes are literal unless a quote follows: n of them become 2n+1.
        EscapeCase{"a\\\\b", "a\\\\b"}, EscapeCase{"a\\\\\"b", "a\\\\\\\\\\\"b"},
        // Unquoted arguments keep their trailing backslashes as they are.
        EscapeCase{"end\\", "end\\"}, EscapeCase{"say \"hi\\\"", "\"say \\\"hi\\\\\\\"\""},
        // Invalid UTF-8 is read the lossy way.
        EscapeCase{"a\xFF b", "\"a\xEF\xBF\xBD b\""}, EscapeCase{"\xE2\x82", "\xEF\xBF\xBD"}));

class MsiEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(MsiEscape, MatchesLaunchAppArgsRules) {
  // A quoted argument is wrapped in "" pairs and each inner quote becomes four quotes, so x"y
  // gives ""x""""y"". An argument starting with "-" that contains "=" has only the part after the
  // first "=" quoted, so --name=a b gives --name=""a b"".
  EXPECT_EQ(escape_msi_argument(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MsiEscape,
    testing::Values(EscapeCase{"--flag", "--flag"}, EscapeCase{"a b", "\"\"a b\"\""},
                    EscapeCase{"--name=a b", "--name=\"\"a b\"\""}, EscapeCase{"", "\"\"\"\""},
                    EscapeCase{"--name=x", "--name=x"}, EscapeCase{"x\"y", "\"\"x\"\"\"\"y\"\""},
                    // The split is at the first "=" only, and only for texts starting with "-".
                    EscapeCase{"-a=b=c d", "-a=\"\"b=c d\"\""},
                    EscapeCase{"a=b c", "\"\"a=b c\"\""},
                    EscapeCase{"-q=\"v\"", "-q=\"\"\"\"\"\"v\"\"\"\"\"\""},
                    EscapeCase{"\xC0 x", "\"\"\xEF\xBF\xBD x\"\""}));

// Passive writes /P /R, Quiet writes /S /R, and BasicUi writes neither. /UPDATE /ARGS is written
// even when no own arguments follow. Own arguments are escaped, so "a b" gains quotes, and the
// extra arguments come last.
TEST(NsisArguments, FollowTheInstallMode) {
  const std::vector<std::string> own = {"--minimized", "a b"};
  const std::vector<std::string> extra = {"/D=C:\\x"};
  EXPECT_EQ(
      join_installer_parameters(nsis_installer_arguments(WindowsInstallMode::Passive, {}, {})),
      "/P /R /UPDATE /ARGS");
  EXPECT_EQ(
      join_installer_parameters(nsis_installer_arguments(WindowsInstallMode::Passive, own, {})),
      "/P /R /UPDATE /ARGS --minimized \"a b\"");
  EXPECT_EQ(
      join_installer_parameters(nsis_installer_arguments(WindowsInstallMode::Quiet, own, extra)),
      "/S /R /UPDATE /ARGS --minimized \"a b\" /D=C:\\x");
  EXPECT_EQ(
      join_installer_parameters(nsis_installer_arguments(WindowsInstallMode::BasicUi, {}, extra)),
      "/UPDATE /ARGS /D=C:\\x");
}

TEST(MsiArguments, FollowTheInstallMode) {
  const std::string path = "C:\\Temp\\Tarnwell-0.2.0-updater-abcdef\\Tarnwell-0.2.0-installer.msi";
  // The list is /i, the quoted package path, the mode switch, /promptrestart, the extra arguments,
  // then the relaunch properties. LAUNCHAPPARGS holds the own arguments MSI-escaped and joined by
  // a space inside one pair of quotes, so with no own arguments it reads LAUNCHAPPARGS="".
  EXPECT_EQ(msi_installer_arguments(WindowsInstallMode::Passive, path, {}, {}),
            (std::vector<std::string>{"/i", "\"" + path + "\"", "/passive", "/promptrestart",
                                      "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"\""}));
  EXPECT_EQ(msi_installer_arguments(WindowsInstallMode::Quiet, path, {"--minimized", "a b"},
                                    {"REBOOT=R"}),
            (std::vector<std::string>{"/i", "\"" + path + "\"", "/quiet", "/promptrestart",
                                      "REBOOT=R", "AUTOLAUNCHAPP=True",
                                      "LAUNCHAPPARGS=\"--minimized \"\"a b\"\"\""}));
  // Index 2 is the mode switch.
  EXPECT_EQ(msi_installer_arguments(WindowsInstallMode::BasicUi, path, {}, {})[2], "/qb+");
}

TEST(MsiexecProgram, UsesSystemRootOnlyWhenSetAndValid) {
  // The system root is used only when it is given and is valid UTF-8; otherwise the bare program
  // name is returned.
  EXPECT_EQ(msiexec_program(std::string("C:\\Windows")), "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(msiexec_program(std::nullopt), "msiexec.exe");
  EXPECT_EQ(msiexec_program(std::string("C:\\Win\xFF")), "msiexec.exe");
}

}  // namespace
}  // namespace tarnwell::updater
