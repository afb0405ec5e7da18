// `download_update`: fetches the offered package whole into memory and verifies its signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/core/result.h"
#include "plugins/updater/update.h"

namespace tarnwell::updater {

// Called with each chunk's length and the expected total, when the response gave a readable one.
using DownloadChunkCallback = std::function<void(std::size_t, std::optional<std::uint64_t>)>;
// Called once, when the body is complete.
using DownloadFinishCallback = std::function<void()>;

// The expected total from a "Content-Length" value: TAB and visible ASCII only, an unsigned 64-bit
// decimal number with an optional leading "+"; anything else gives none.
std::optional<std::uint64_t> read_content_length(std::optional<std::string_view> value);

// Downloads the package, then verifies it against the offer's signature and public key. The bytes
// are returned only when the signature holds.
Result<std::vector<std::uint8_t>> download_update(const UpdateOffer& offer,
                                                  const DownloadChunkCallback& on_chunk,
                                                  const DownloadFinishCallback& on_finish);

}  // namespace tarnwell::updater
