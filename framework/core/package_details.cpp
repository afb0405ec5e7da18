/*
 * Builds a product's details from the given name and version, taking the three fixed texts from
 * the header's constants.
 */
#include "framework/core/package_details.h"

#include <utility>

namespace tarnwell {

PackageDetails make_package_details(std::string name, SemVer version) {
  return PackageDetails{std::move(name), std::move(version), kPackageAuthors, kPackageDescription,
                        kPackageName};
}

}  // namespace tarnwell
