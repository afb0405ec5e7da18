// Window and web-view label patterns: shell globs ("*", "?", "[...]") matched against the whole
// label, case-sensitively, with "*" free to cross "/" and to match a leading ".".
#pragma once

#include <string>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell::acl {

class LabelGlob {
 public:
  // Fails on a text that cannot be a glob (one holding a NUL byte).
  static Result<LabelGlob> compile(std::string_view text);

  bool matches(const std::string& label) const;
  const std::string& text() const { return text_; }

 private:
  explicit LabelGlob(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace tarnwell::acl
