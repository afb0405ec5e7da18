/*
 * Tests OpenRule, the compiled expression that decides whether an address may be opened, and
 * open_rule_from_setting, which turns a configuration value into either a rule or no rule. The
 * default rule is checked row by row, and against a 100 KiB address and invalid UTF-8. The setting
 * rows show which values give the default rule, no rule or an anchored text rule, and which values
 * are refused.
 */
#include "plugins/shell/open_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell::shell {
namespace {

struct RuleCase {
  std::string text;
  bool admitted;
};

class DefaultOpenRule : public testing::TestWithParam<RuleCase> {};

// Each row compiles the default rule again and checks whether it admits that row's text.
TEST_P(DefaultOpenRule, AdmitsOnlyWebMailAndTelephoneAddresses) {
  Result<OpenRule> rule = OpenRule::compile(std::string(kDefaultOpenRule));
  ASSERT_TRUE(rule) << rule.error().message;
  EXPECT_EQ(rule->admits(GetParam().text), GetParam().admitted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultOpenRule,
    testing::Values(
        // A word character after the scheme, then at least one more character.
        RuleCase{"https://a", false}, RuleCase{"https://ab", true}, RuleCase{"http://ab", true},
        RuleCase{"tel:+4930123", false}, RuleCase{"tel:12", true}, RuleCase{"mailto:a@b.c", true},
        RuleCase{"mailto:a", false}, RuleCase{"https://_x", true}, RuleCase{"https://-x", false},
        // Case-sensitive.
        RuleCase{"HTTPS://example.com", false}, RuleCase{"Mailto:a@b.c", false},
        // "." takes no line feed; with no "$", what follows the first two characters is free.
        RuleCase{"https://a\n", false}, RuleCase{"https://ab\nrest", true},
        RuleCase{"https://a\r", true},
        // Word characters of every script.
        RuleCase{"https://\xD0\xB6\xD0\xB8", true},             // "жи"
        RuleCase{"https://\xE6\x97\xA5\xE6\x9C\xAC.jp", true},  // "日本.jp"
        RuleCase{"https://e\xCC\x81x", true},                   // a combining mark after "e"
        // Anchored at the start; other schemes never.
        RuleCase{" https://ab", false}, RuleCase{"xhttps://ab", false},
        RuleCase{"ftp://host/file", false}, RuleCase{"javascript:alert(1)", false},
        RuleCase{"file:///etc/passwd", false}, RuleCase{"", false},
        // Invalid UTF-8 is never admitted.
        RuleCase{"https://ab\xFF", false}));

// With 100 KiB of line feeds after the single word character, ".+" has nothing it can take, so the
// address is refused.
TEST(DefaultOpenRule, AdmitsAHundredKilobyteAddress) {
  Result<OpenRule> rule = OpenRule::compile(std::string(kDefaultOpenRule));
  ASSERT_TRUE(rule);
  EXPECT_TRUE(rule->admits("https://tarnwell.io/" + std::string(100 * 1024, 'x')));
  EXPECT_FALSE(rule->admits("https://a" + std::string(100 * 1024, '\n')));
}

struct SettingCase {
  const char* name;
  // A JSON null here differs from absent: absent passes a null pointer to open_rule_from_setting.
  nlohmann::json setting;  // discarded when `absent`
  bool absent;
  std::optional<std::string> rule_text;  // nothing: no rule
};

class OpenSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(OpenSetting, GivesTheRuleOfItsRow) {
  const SettingCase& c = GetParam();
  Result<std::optional<OpenRule>> rule = open_rule_from_setting(c.absent ? nullptr : &c.setting);
  ASSERT_TRUE(rule) << rule.error().message;
  ASSERT_EQ(rule->has_value(), c.rule_text.has_value());
  if (c.rule_text) {
    EXPECT_EQ((*rule)->text(), *c.rule_text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenSetting,
    testing::Values(SettingCase{"absent", nullptr, true, std::string(kDefaultOpenRule)},
                    SettingCase{"null", nullptr, false, std::string(kDefaultOpenRule)},
                    SettingCase{"true", true, false, std::string(kDefaultOpenRule)},
                    SettingCase{"false", false, false, std::nullopt},
                    SettingCase{"text", "https://tarnwell\\.io/.*", false,
                                "^https://tarnwell\\.io/.*$"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OpenSetting, ATextRuleIsAnchoredAtBothEndsOfTheWholeText) {
  const nlohmann::json setting = "https://tarnwell\\.io/.*";
  Result<std::optional<OpenRule>> rule = open_rule_from_setting(&setting);
  ASSERT_TRUE(rule && rule->has_value());
  const OpenRule& open = **rule;
  EXPECT_TRUE(open.admits("https://tarnwell.io/"));
  EXPECT_TRUE(open.admits("https://tarnwell.io/page"));
  EXPECT_FALSE(open.admits("xhttps://tarnwell.io/"));
  // "$" is the very end: not before a final line feed, and "." does not take one.
  EXPECT_FALSE(open.admits("https://tarnwell.io/page\n"));
  EXPECT_FALSE(open.admits("https://tarnwell.io/\nhttps://tarnwell.io/"));
}

// A number, an array, an object, or a string that does not compile, such as "(", all give an error
// rather than a rule.
TEST(OpenSetting, RefusesOtherValuesAndBrokenExpressions) {
  for (const nlohmann::json& setting : {nlohmann::json(1), nlohmann::json::array(),
                                        nlohmann::json::object(), nlohmann::json("(")}) {
    EXPECT_FALSE(open_rule_from_setting(&setting)) << setting.dump();
  }
}

}  // namespace
}  // namespace tarnwell::shell
