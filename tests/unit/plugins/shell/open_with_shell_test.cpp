/*
 * Tests open_with_shell, which checks a path against an optional open rule before passing it to a
 * DesktopOpener or a named program, and open_default, which reveals folders and opens other paths
 * with the default handler. RecordingOpener logs each call as "default <target>" or "reveal
 * <folder>" and can be set to fail. This lets tests check both the error text and that a refused
 * path reaches no handler.
 */
#include "plugins/shell/open_with_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarnwell::shell {
namespace {

// The refusal text ends with the rule's own text; without a rule that part is empty.
constexpr std::string_view kRefusedByDefaultRule =
    "Scoped command argument at position 0 was found, but failed regex validation "
    "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";

class RecordingOpener final : public platform::DesktopOpener {
 public:
  Status open_with_default_handler(const std::string& target) override {
    calls.push_back("default " + target);
    if (default_fails) return fail("Operation not supported");
    return {};
  }
  Status reveal_folder(const std::filesystem::path& folder) override {
    calls.push_back("reveal " + folder.string());
    if (reveal_fails) return fail("The name is not activatable");
    return {};
  }

  std::vector<std::string> calls;
  bool default_fails = false;
  bool reveal_fails = false;
};

// EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions that
// return void.
OpenRule rule(std::string text) {
  Result<OpenRule> compiled = OpenRule::compile(std::move(text));
  EXPECT_TRUE(compiled);
  return std::move(compiled).value();
}

const std::optional<OpenRule>& default_rule() {
  // Static, so the default rule is compiled once and shared across tests.
  static const std::optional<OpenRule> compiled = rule(std::string(kDefaultOpenRule));
  return compiled;
}

TEST(OpenWithShell, AnAdmittedAddressGoesToTheDefaultHandlerUnchanged) {
  RecordingOpener opener;
  const std::string address = "https://tarnwell.io/" + std::string(100 * 1024, 'a');
  EXPECT_TRUE(open_with_shell(default_rule(), {address, std::nullopt}, &opener));
  EXPECT_EQ(opener.calls, std::vector<std::string>{"default " + address});
}

TEST(OpenWithShell, ARefusedPathReachesNoHandler) {
  RecordingOpener opener;
  // The path is refused by the rule even though a program is named, and nothing is recorded.
  Status refused = open_with_shell(default_rule(), {"ftp://tarnwell.io/x", "firefox"}, &opener);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, kRefusedByDefaultRule);
  EXPECT_TRUE(opener.calls.empty());
}

TEST(OpenWithShell, WithoutARuleEveryOpenIsRefused) {
  RecordingOpener opener;
  Status refused = open_with_shell(std::nullopt, {"https://tarnwell.io/", std::nullopt}, &opener);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "Scoped command argument at position 0 was found, but failed regex validation ");
  EXPECT_TRUE(opener.calls.empty());
}

TEST(OpenWithShell, AHandlerFailureIsAnIoError) {
  RecordingOpener opener;
  opener.default_fails = true;
  Status failed = open_with_shell(default_rule(), {"mailto:a@b.c", std::nullopt}, &opener);
  ASSERT_FALSE(failed);
  // The handler's own error text follows the "Scoped shell IO error: " prefix.
  EXPECT_EQ(failed.error().message, "Scoped shell IO error: Operation not supported");
}

TEST(OpenWithShell, AMissingProgramIsAnIoErrorWithItsErrorNumber) {
  // A program is named here, so no opener is passed. The failed launch reports the system text
  // together with os error 2.
  Status failed = open_with_shell(
      default_rule(), {"https://tarnwell.io/", "tarnwell-test-no-such-program"}, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "Scoped shell IO error: No such file or directory (os error 2)");
}

TEST(OpenDefault, AFolderIsRevealedAndOpenedOnlyWhenRevealingFails) {
  // The process id in the folder name keeps runs that happen at the same time apart.
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                       ("tarnwell-open-default-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "file";
  { std::ofstream(file) << "x"; }

  RecordingOpener revealed;
  // A folder is only revealed when revealing succeeds; it falls back to the default handler only
  // after a failed reveal. A plain file goes straight to the default handler.
  EXPECT_TRUE(open_default(folder.string(), revealed));
  EXPECT_EQ(revealed.calls, std::vector<std::string>{"reveal " + folder.string()});

  RecordingOpener fallback;
  fallback.reveal_fails = true;
  EXPECT_TRUE(open_default(folder.string(), fallback));
  EXPECT_EQ(fallback.calls,
            (std::vector<std::string>{"reveal " + folder.string(), "default " + folder.string()}));

  RecordingOpener plain;
  EXPECT_TRUE(open_default(file.string(), plain));
  EXPECT_EQ(plain.calls, std::vector<std::string>{"default " + file.string()});
  std::filesystem::remove_all(folder);
}

struct QuoteCase {
  std::string path;
  std::string parameters;
};

class WindowsProgramParameters : public testing::TestWithParam<QuoteCase> {};

TEST_P(WindowsProgramParameters, HandTheWholePathAsOneArgument) {
  EXPECT_EQ(windows_program_parameters(GetParam().path), GetParam().parameters);
}

// The whole path is wrapped in quotes and inner quotes are escaped. Backslashes are doubled only
// when they come before a quote or the closing quote, so "C:\dir\" ends in "\\\"" while "a\\b"
// stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsProgramParameters,
    testing::Values(QuoteCase{"https://tarnwell.io/", R"("https://tarnwell.io/")"},
                    QuoteCase{"", R"("")"},
                    QuoteCase{R"(C:\My Files\a b.txt)", R"("C:\My Files\a b.txt")"},
                    QuoteCase{R"(say "hi")", R"("say \"hi\"")"},
                    // Backslashes before a quote, or before the closing one, are doubled.
                    QuoteCase{R"(a\"b)", R"("a\\\"b")"}, QuoteCase{R"(C:\dir\)", R"("C:\dir\\")"},
                    QuoteCase{R"(C:\dir\\)", R"("C:\dir\\\\")"},
                    QuoteCase{R"(a\\b)", R"("a\\b")"}));

}  // namespace
}  // namespace tarnwell::shell
