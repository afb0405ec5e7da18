// Times written in RFC 3339's internet date/time form, as release manifests give them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell::updater {

struct OffsetDateTime {
  // Whole seconds and their fraction apart: nanoseconds since 1970 in 64 bits reach only the years
  // 1678 to 2262, and RFC 3339 allows every year from 0000 to 9999.
  std::chrono::sys_seconds utc;
  std::uint32_t nanoseconds = 0;
  int offset_minutes = 0;  // the offset the text was written in, east of UTC
  bool operator==(const OffsetDateTime&) const = default;
};

// Parses YYYY-MM-DD"T"hh:mm:ss[.fraction](Z|+hh:mm|-hh:mm); "t" and "z" are accepted as RFC 3339
// allows. A leap second (:60) is accepted only where one can be inserted, in the last minute of a
// month in UTC, and is kept as the last moment of that minute. Fails with a short reason naming the
// part at fault.
Result<OffsetDateTime> parse_rfc3339(std::string_view text);

}  // namespace tarnwell::updater
