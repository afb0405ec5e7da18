/*
 * Scans headers in order and returns the first value whose name matches ignoring ASCII case, or
 * null.
 */
#include "framework/core/http_headers.h"

#include "framework/core/text.h"

namespace tarnwell {

const std::string* find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [header, value] : headers) {
    if (equals_ignoring_ascii_case(header, name)) return &value;
  }
  return nullptr;
}

}  // namespace tarnwell
