// Writing reply values as JSON text. A reply of a megabyte spent most of its time in the JSON
// library's writer, which appends byte by byte and decodes every string's UTF-8; this writer gives
// the same bytes in one walk that also bounds the nesting, copying plain strings whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarnwell::bridge {

// The text that value.dump(-1, ' ', false, error_handler_t::replace) gives, byte for byte
// (ill-formed UTF-8 in strings replaced, never thrown); nothing when arrays and objects nest
// deeper than `max_depth`. Walks without recursion; a large array or object is written in pieces
// on the async runtime's workers, the calling thread taking pieces too.
std::optional<std::string> write_json(const nlohmann::json& value, std::size_t max_depth);

}  // namespace tarnwell::bridge
