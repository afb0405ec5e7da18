/*
 * Compiles a shell open rule into a PCRE2 pattern and tests text against it. The compiled code
 * sits in a shared Compiled holder, so copies of an OpenRule share one pattern, which is freed
 * when the last copy goes. open_rule_from_setting turns the plugin's setting into no rule, the
 * default rule or an anchored pattern of the setting's own.
 */
#include "plugins/shell/open_rule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>

namespace tarnwell::shell {

struct OpenRule::Compiled {
  pcre2_code* code = nullptr;
  ~Compiled() { pcre2_code_free(code); }
};

Result<OpenRule> OpenRule::compile(std::string pattern) {
  std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  if (!context) return fail("out of memory compiling the open rule");
  // Only a line feed ends a line, so "." takes a carriage return.
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  auto compiled = std::make_shared<Compiled>();
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  // UTF and UCP make matching work on code points with Unicode classes, and DOLLAR_ENDONLY keeps
  // "$" from matching before a final line feed, so "abc\n" does not match ^abc$.
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                 PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error_code,
                                 &error_offset, context.get());
  if (compiled->code == nullptr) {
    std::array<PCRE2_UCHAR, 256> message{};
    pcre2_get_error_message(error_code, message.data(), message.size());
    // On failure the message names the pattern, PCRE2's reason and the offset it reports.
    return fail("invalid open rule " + pattern + ": " +
                std::string(reinterpret_cast<const char*>(message.data())) + " at offset " +
                std::to_string(error_offset));
  }
  return OpenRule(std::move(pattern), std::move(compiled));
}

bool OpenRule::admits(std::string_view text) const {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(compiled_->code, nullptr), &pcre2_match_data_free);
  // Without match data nothing can be checked, so nothing is admitted.
  if (!data) return false;
  const int found = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                                text.size(), 0, 0, data.get(), nullptr);
  // Any non-negative result is a match; no-match and every error code are negative and read as not
  // admitted.
  return found >= 0;
}

Result<std::optional<OpenRule>> open_rule_from_setting(const nlohmann::json* setting) {
  std::string pattern;
  // Absent, null and true all select kDefaultOpenRule; false means no rule at all.
  if (setting == nullptr || setting->is_null() || (setting->is_boolean() && setting->get<bool>())) {
    pattern = kDefaultOpenRule;
  } else if (setting->is_boolean()) {
    return std::optional<OpenRule>();
  } else if (setting->is_string()) {
    // A string is anchored at both ends, so the text must match the whole pattern, not just
    // contain a match.
    pattern = "^" + setting->get<std::string>() + "$";
  } else {
    return fail("the shell setting \"open\" must be true, false or a regular expression, not " +
                setting->dump());
  }
  Result<OpenRule> rule = OpenRule::compile(std::move(pattern));
  if (!rule) return rule.error();
  return std::optional<OpenRule>(std::move(rule).value());
}

}  // namespace tarnwell::shell
