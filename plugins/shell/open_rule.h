// The rule every address the shell opens must pass: a regular expression from the "open" setting of
// the plugin's configuration, compiled once at start-up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/result.h"

namespace tarnwell::shell {

// Admits the texts that begin with "mailto:", "tel:", "http://" or "https://", one word character
// and at least one more character that is not a line feed.
inline constexpr std::string_view kDefaultOpenRule =
    R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// A compiled rule. Unicode-aware (\w takes every script's letters and marks), case-sensitive, "."
// never takes a line feed, "^" and "$" only at the start and the end of the whole text. Shared
// read-only by every call.
class OpenRule {
 public:
  static Result<OpenRule> compile(std::string pattern);

  // True when the rule finds a match anywhere in `text` (its "^" ties that to the start).
  bool admits(std::string_view text) const;
  const std::string& text() const { return pattern_; }

 private:
  struct Compiled;
  OpenRule(std::string pattern, std::shared_ptr<const Compiled> compiled)
      : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

  std::string pattern_;
  std::shared_ptr<const Compiled> compiled_;
};

// The rule the "open" setting asks for: absent, null or true give the default rule; false gives
// none (every open is refused); a text t gives "^" + t + "$". Any other value, or a text that does
// not compile, is an error.
Result<std::optional<OpenRule>> open_rule_from_setting(const nlohmann::json* setting);

}  // namespace tarnwell::shell
