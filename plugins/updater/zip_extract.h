// Extraction of a zip archive held in memory into a folder, refusing every entry that would land
// outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell::updater {

// True when `path` is relative (no leading "/" or "\", no drive letter) and has no ".." component,
// with both "/" and "\" read as separators. Entry names and link targets must pass this.
bool is_contained_relative_path(std::string_view path);

// Extracts every entry of the zip archive `bytes` into `folder`, which must exist. Fails on an
// unreadable archive and on any entry whose path is absolute or climbs with "..", any link whose
// target could leave the folder, any entry written through a link, and any entry that is not a
// file, a folder or a link. What was extracted before a failure stays; the caller removes the
// folder.
Status extract_zip_archive(std::span<const std::uint8_t> bytes,
                           const std::filesystem::path& folder);

}  // namespace tarnwell::updater
