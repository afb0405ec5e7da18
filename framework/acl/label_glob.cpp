#include "framework/acl/label_glob.h"

#include <fnmatch.h>

namespace tarnwell::acl {

Result<LabelGlob> LabelGlob::compile(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return fail("label pattern holds a NUL byte");
  return LabelGlob(std::string(text));
}

bool LabelGlob::matches(const std::string& label) const {
  // No flags: "*" crosses "/" and matches a leading "."; no case folding.
  if (label.find('\0') != std::string::npos) return false;
  return fnmatch(text_.c_str(), label.c_str(), 0) == 0;
}

}  // namespace tarnwell::acl
