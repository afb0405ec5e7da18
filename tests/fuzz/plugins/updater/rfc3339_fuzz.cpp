// "pub_date" comes from release manifests: any text ends in a time or an error, without undefined
// behaviour, and a time read is one RFC 3339 can write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plugins/updater/rfc3339.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell::updater;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto time = parse_rfc3339(text);
  if (!time) return 0;
  if (time->nanoseconds >= 1'000'000'000 || time->offset_minutes <= -24 * 60 ||
      time->offset_minutes >= 24 * 60) {
    std::abort();
  }
  // The letters RFC 3339 lets be lower case change nothing.
  std::string upper(text);
  for (char& c : upper) {
    if (c == 't' || c == 'z') c = static_cast<char>(c - 32);
  }
  auto same = parse_rfc3339(upper);
  if (!same || !(*same == *time)) std::abort();
  return 0;
}
