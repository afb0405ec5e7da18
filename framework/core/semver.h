// Semantic versions as Semantic Versioning 2.0.0 writes them: MAJOR.MINOR.PATCH, an optional
// pre-release after "-" and optional build metadata after "+".
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/result.h"

namespace tarnwell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty when absent
  std::vector<std::string> build;        // dot-separated identifiers, empty when absent

  std::string to_string() const;
  bool operator==(const SemVer&) const = default;
};

// Parses `text` strictly: no leading "v", no surrounding spaces, no leading zeros in numeric parts.
Result<SemVer> parse_semver(std::string_view text);

// The order releases are ranked by: the usual precedence of MAJOR, MINOR, PATCH and pre-release,
// and then build metadata too, so that a rebuild (0.1.0+1) ranks above the plain release (0.1.0).
// Releases and the running version must agree on one order, so every comparison goes through here.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

inline bool semver_less(const SemVer& a, const SemVer& b) { return compare_semver(a, b) < 0; }

}  // namespace tarnwell
