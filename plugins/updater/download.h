// `download_update`: fetches the offered package into a temporary file as it arrives and verifies
// its signature from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "framework/core/result.h"
#include "plugins/updater/package_file.h"
#include "plugins/updater/update.h"

namespace tarnwell::updater {

// Called with each chunk's length and the expected total, when the response gave a readable one.
using DownloadChunkCallback = std::function<void(std::size_t, std::optional<std::uint64_t>)>;
// Called once, when the body is complete.
using DownloadFinishCallback = std::function<void()>;

// The expected total from a "Content-Length" value: TAB and visible ASCII only, an unsigned 64-bit
// decimal number with an optional leading "+"; anything else gives none.
std::optional<std::uint64_t> read_content_length(std::optional<std::string_view> value);

// Downloads the package into an unnamed file in `folder`, then verifies it against the offer's
// signature and public key. The file is returned only when the signature holds.
Result<PackageFile> download_update(const UpdateOffer& offer, const DownloadChunkCallback& on_chunk,
                                    const DownloadFinishCallback& on_finish,
                                    const std::filesystem::path& folder);

}  // namespace tarnwell::updater
