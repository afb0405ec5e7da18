#include "plugins/shell/program_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell::shell {
namespace {

struct NameCase {
  std::string sent;
  std::string program;  // empty: unknown
};

class ProgramName : public testing::TestWithParam<NameCase> {};

TEST_P(ProgramName, LowerCasesThenLooksUp) {
  Result<std::string> program = parse_program_name(GetParam().sent);
  if (GetParam().program.empty()) {
    ASSERT_FALSE(program);
    EXPECT_EQ(program.error().message, "unknown program " + GetParam().sent);
  } else {
    ASSERT_TRUE(program) << program.error().message;
    EXPECT_EQ(*program, GetParam().program);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramName,
    testing::Values(NameCase{"open", "open"}, NameCase{"start", "start"},
                    NameCase{"xdg-open", "xdg-open"}, NameCase{"gio", "gio"},
                    NameCase{"gnome-open", "gnome-open"}, NameCase{"kde-open", "kde-open"},
                    NameCase{"wslview", "wslview"}, NameCase{"chromium", "chromium"},
                    NameCase{"safari", "safari"}, NameCase{"FireFox", "firefox"},
                    NameCase{"chrome", "google-chrome"}, NameCase{"CHROME", "google-chrome"},
                    NameCase{"Google Chrome", "google-chrome"},
                    // Unicode lower-casing: the Kelvin sign lowers to "k".
                    NameCase{"\xE2\x84\xAA"
                             "DE-OPEN",
                             "kde-open"},
                    // Only the names of the table; the name in the error as sent.
                    NameCase{"google-chrome", ""}, NameCase{"Google-Chrome", ""},
                    NameCase{"firefox ", ""}, NameCase{"", ""}, NameCase{"/usr/bin/firefox", ""},
                    // Full-width letters lower to full-width letters, not to ASCII.
                    NameCase{"\xEF\xBC\xA7\xEF\xBC\xA9\xEF\xBC\xAF", ""}));

}  // namespace
}  // namespace tarnwell::shell
