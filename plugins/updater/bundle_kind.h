// Which kind of package this copy of the program was shipped in. The packaging step records it by
// patching the three-letter code of a marker text stored in the program file, so the same build
// can be packaged in several ways; a plain build carries a code that names no kind.
#pragma once

#include <string_view>

namespace tarnwell::updater {

enum class InstallerKind { Deb, Rpm, AppImage, Msi, Nsis, Unknown };

// "deb", "rpm", "appimage", "msi", "nsis", "unknown".
std::string_view installer_kind_name(InstallerKind kind);

// The marker's fixed prefix (24 characters) and its full length (prefix and code).
inline constexpr std::size_t kBundleMarkerPrefixLength = 24;
inline constexpr std::size_t kBundleMarkerLength = 27;

// Reads a marker text: prefix and "DEB", "RPM", "APP", "MSI" or "NSS"; anything else is unknown.
InstallerKind bundle_kind_from_marker(std::string_view marker);

// Reads the marker stored in this program file.
InstallerKind read_bundle_kind();

}  // namespace tarnwell::updater
