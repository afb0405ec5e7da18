// Times written in RFC 3339's internet date/time form, as release manifests give them.
#pragma once

#include <chrono>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell::updater {

struct OffsetDateTime {
  std::chrono::sys_time<std::chrono::nanoseconds> utc;
  int offset_minutes = 0;  // the offset the text was written in, east of UTC
  bool operator==(const OffsetDateTime&) const = default;
};

// Parses YYYY-MM-DD"T"hh:mm:ss[.fraction](Z|+hh:mm|-hh:mm); "t" and "z" are accepted as RFC 3339
// allows. A leap second (:60), which the grammar allows in any minute, is kept as the last moment
// of that minute. Fails with a short reason naming the part at fault.
Result<OffsetDateTime> parse_rfc3339(std::string_view text);

}  // namespace tarnwell::updater
