// Versions come from release manifests. Up to three lines are read as versions; whatever parses
// must write back to the same version, and the order must be a total order on what parsed.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "framework/core/semver.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<SemVer> versions;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = text.find('\n');
    auto parsed = parse_semver(text.substr(0, end));
    if (parsed) {
      auto again = parse_semver(parsed->to_string());
      require(again.ok() && *again == *parsed);
      require(compare_semver(*parsed, *parsed) == std::strong_ordering::equal);
      versions.push_back(*parsed);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  for (const SemVer& a : versions) {
    for (const SemVer& b : versions) {
      const auto ab = compare_semver(a, b);
      require(ab == reversed(compare_semver(b, a)));
      require((ab == std::strong_ordering::equal) == (a == b));
      for (const SemVer& c : versions) {
        if (ab <= 0 && compare_semver(b, c) <= 0) require(compare_semver(a, c) <= 0);
      }
    }
  }
  return 0;
}
