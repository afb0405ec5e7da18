#include "plugins/updater/bundle_kind.h"

#include <array>

namespace tarnwell::updater {

// The marker the packaging step patches (see set_bundle_kind.py). It must exist exactly once in the
// program file, so no other text in the program holds the whole prefix; it is kept even when
// nothing seems to reference it, and it is read through volatile so the compiler cannot fold the
// build-time code into the reading code.
extern "C" {
// External, so that the library's link options can keep it in every program that links the
// updater, whether or not the program reads it yet.
extern volatile const char tarnwell_bundle_kind_marker[kBundleMarkerLength + 1];
[[gnu::used]] volatile const char tarnwell_bundle_kind_marker[kBundleMarkerLength + 1] =
    "__TARNWELL_BUNDLE_TYPE__UNK";
}

std::string_view installer_kind_name(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::Deb:
      return "deb";
    case InstallerKind::Rpm:
      return "rpm";
    case InstallerKind::AppImage:
      return "appimage";
    case InstallerKind::Msi:
      return "msi";
    case InstallerKind::Nsis:
      return "nsis";
    case InstallerKind::Unknown:
      break;
  }
  return "unknown";
}

InstallerKind bundle_kind_from_marker(std::string_view marker) {
  if (marker.size() != kBundleMarkerLength) return InstallerKind::Unknown;
  // Compared in two halves so that the program holds the full prefix only in the marker itself.
  std::string_view prefix = marker.substr(0, kBundleMarkerPrefixLength);
  if (prefix.substr(0, 11) != "__TARNWELL_" || prefix.substr(11) != "BUNDLE_TYPE__") {
    return InstallerKind::Unknown;
  }
  std::string_view code = marker.substr(kBundleMarkerPrefixLength);
  if (code == "DEB") return InstallerKind::Deb;
  if (code == "RPM") return InstallerKind::Rpm;
  if (code == "APP") return InstallerKind::AppImage;
  if (code == "MSI") return InstallerKind::Msi;
  if (code == "NSS") return InstallerKind::Nsis;
  return InstallerKind::Unknown;
}

InstallerKind read_bundle_kind() {
  // A packaging step may end the text early with a NUL; that shorter marker names no kind.
  std::array<char, kBundleMarkerLength> copy{};
  std::size_t length = 0;
  while (length < copy.size() && tarnwell_bundle_kind_marker[length] != '\0') {
    copy[length] = tarnwell_bundle_kind_marker[length];
    ++length;
  }
  return bundle_kind_from_marker(std::string_view(copy.data(), length));
}

}  // namespace tarnwell::updater
