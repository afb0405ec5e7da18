/*
 * Checks how a bundle marker text maps to an installer kind and to that kind's lowercase name. A
 * marker must be the fixed prefix followed by exactly one of five upper-case three-letter codes;
 * anything else, including the empty text, gives Unknown. A plain test build carries no marker, so
 * reading its own kind gives Unknown.
 */
#include "plugins/updater/bundle_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell::updater {
namespace {

TEST(BundleKind, ReadsTheMarkerCodes) {
  const std::string prefix = std::string("__TARNWELL_") + "BUNDLE_TYPE__";
  // Ties the test prefix to the library's length constant, which keeps the length cases below
  // meaningful: 24 prefix characters plus a three-letter code make 27.
  ASSERT_EQ(prefix.size(), kBundleMarkerPrefixLength);
  struct Case {
    std::string marker;
    InstallerKind kind;
    const char* name;
  };
  const Case cases[] = {
      {prefix + "DEB", InstallerKind::Deb, "deb"},
      {prefix + "RPM", InstallerKind::Rpm, "rpm"},
      {prefix + "APP", InstallerKind::AppImage, "appimage"},
      {prefix + "MSI", InstallerKind::Msi, "msi"},
      {prefix + "NSS", InstallerKind::Nsis, "nsis"},
      {prefix + "UNK", InstallerKind::Unknown, "unknown"},
      {prefix + "nss", InstallerKind::Unknown, "unknown"},
      {prefix + "NSSX", InstallerKind::Unknown, "unknown"},  // 28 characters
      {prefix + "NS", InstallerKind::Unknown, "unknown"},
      {"__TARNWELL_BUNDLE_KIND__NSS", InstallerKind::Unknown,
       "unknown"},  // right length, other prefix
      {"", InstallerKind::Unknown, "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bundle_kind_from_marker(c.marker), c.kind) << c.marker;
    // Each case that falls to Unknown must also be named "unknown".
    EXPECT_EQ(installer_kind_name(bundle_kind_from_marker(c.marker)), c.name) << c.marker;
  }
}

TEST(BundleKind, APlainBuildCarriesNoKind) {
  EXPECT_EQ(read_bundle_kind(), InstallerKind::Unknown);
}

}  // namespace
}  // namespace tarnwell::updater
