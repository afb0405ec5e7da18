// Small readers for the texts of an HTTP request: header lookup, header value bytes, unsigned
// decimal ids, MIME types and percent-decoded paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell::bridge {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The first header of that name, compared without regard to ASCII case.
const std::string* find_header(const HeaderList& headers, std::string_view name);

// True when every byte is a tab or 0x20 to 0x7E, the bytes a header value may be read as text with.
bool is_visible_header_text(std::string_view value);

// An unsigned 32-bit decimal number: digits only, an optional leading "+", at most 4294967295.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

// The essence ("type/subtype", lower case) of a MIME type; nothing when the text does not parse.
std::optional<std::string> mime_essence(std::string_view text);

// Percent-decodes `text`; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// Replaces every ill-formed UTF-8 sequence with U+FFFD (one per maximal ill-formed subpart).
std::string repair_utf8(std::string_view bytes);

// The path of an absolute URL ("scheme://authority/path?query#fragment" gives "/path").
std::string url_path(std::string_view url);

}  // namespace tarnwell::bridge
