// The product's self-description: its name, its version and three fixed texts.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/semver.h"

namespace tarnwell {

inline constexpr std::string_view kPackageAuthors = "Tarnwell";
inline constexpr std::string_view kPackageDescription =
    "Tarnwell desktop \u2014 the Tarnwell platform in a native window";
inline constexpr std::string_view kPackageName = "tarnwell-app";

struct PackageDetails {
  std::string name;
  SemVer version;
  // Constant data, borrowed for the whole process.
  std::string_view authors = kPackageAuthors;
  std::string_view description = kPackageDescription;
  std::string_view package_name = kPackageName;

  bool operator==(const PackageDetails&) const = default;
};

// The details of this product for the given name and version; the fixed texts are the constants
// above.
PackageDetails make_package_details(std::string name, SemVer version);

}  // namespace tarnwell
