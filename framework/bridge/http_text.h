// Small readers for the texts of an HTTP request: header value bytes, unsigned decimal ids, MIME
// types and paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/http_headers.h"

namespace tarnwell::bridge {

// True when every byte is a tab or 0x20 to 0x7E, the bytes a header value may be read as text with.
bool is_visible_header_text(std::string_view value);

// An unsigned 32-bit decimal number: digits only, an optional leading "+", at most 4294967295.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

// The essence ("type/subtype", lower case) of a MIME type; nothing when the text does not parse.
std::optional<std::string> mime_essence(std::string_view text);

// The path of an absolute URL ("scheme://authority/path?query#fragment" gives "/path").
std::string url_path(std::string_view url);

}  // namespace tarnwell::bridge
