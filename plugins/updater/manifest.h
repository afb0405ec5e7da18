// The release manifest an update endpoint answers with, and the choice of this platform's entry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/json_reader.h"
#include "framework/core/result.h"
#include "framework/core/semver.h"
#include "framework/core/url.h"
#include "plugins/updater/bundle_kind.h"
#include "plugins/updater/rfc3339.h"

namespace tarnwell::updater {

struct ReleasePlatformEntry {
  Url url;
  std::string signature;  // base64 of the minisign signature file
};

struct ReleaseManifest {
  SemVer version;  // leading "v"s removed
  std::optional<std::string> notes;
  std::optional<OffsetDateTime> pub_date;
  // When present, the only source of the download URL and signature.
  std::optional<std::map<std::string, ReleasePlatformEntry>> platforms;
  // The flat form: one URL and signature for every platform (always set when `platforms` is not).
  std::optional<Url> url;
  std::optional<std::string> signature;
};

// Reads a manifest. Keys given twice ("version" and "name" being one key), wrong JSON types and
// invalid values reject it with a text naming the key.
Result<ReleaseManifest> read_release_manifest(const JsonDocument& document);
Result<ReleaseManifest> read_release_manifest(const nlohmann::json& value);

// The platform keys tried, in order: target-arch-kind (only for a known kind), then target-arch.
std::vector<std::string> release_platform_keys(std::string_view target, std::string_view arch,
                                               InstallerKind kind);

struct ReleaseDownload {
  Url url;
  std::string signature;
};

Result<ReleaseDownload> select_release_platform(const ReleaseManifest& manifest,
                                                std::string_view target, std::string_view arch,
                                                InstallerKind kind);

}  // namespace tarnwell::updater
