// Call and reply JSON with a bounded nesting depth. The JSON library copies and writes values
// recursively, so a page that sends (or a command that builds) a value nested a million levels
// deep would overflow the main thread's stack; the bridge refuses such values first.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/invoke.h"
#include "framework/core/result.h"

namespace tarnwell::bridge {

// The deepest nesting of arrays and objects the bridge reads or writes; far below what the stack
// holds and far above what any call needs.
inline constexpr std::size_t kMaxJsonNesting = 128;

// "nesting deeper than 128 levels".
std::string nesting_error_text();

// Parses `text` as JSON (the call bodies of both routes), refusing it when its arrays and objects
// nest deeper than kMaxJsonNesting. Any thread. The error is the nesting text or the JSON
// library's message.
Result<nlohmann::json> read_bounded_json(std::string_view text);

// JSON call bodies from this size on are checked as they arrive, but their value is built only
// when a command reads it (DeferredJson): building a large value costs several times its reading.
// Smaller bodies, which most calls carry, arrive as the value itself.
inline constexpr std::size_t kDeferredBodySize = 32 * 1024;

// Reads a call body of JSON text as read_bounded_json does (the same values and the same errors);
// a body of kDeferredBodySize or more comes back deferred once the fast reader has accepted it.
Result<InvokeBody> read_call_body(std::vector<std::uint8_t> text);

// A JSON object read with one member set apart.
struct ObjectWithDeferredMember {
  nlohmann::json object;
  // The member, deferred, and then left out of `object`; null when it stayed in `object`.
  std::shared_ptr<const DeferredJson> member;
};

// Reads `text` as read_bounded_json does (the same values and the same errors); when the text is
// of kDeferredBodySize or more, is an object and the fast reader accepts it, its member `name`
// (the last of that name, as in the value) comes back deferred.
Result<ObjectWithDeferredMember> read_object_deferring(std::string_view text,
                                                       std::string_view name);

}  // namespace tarnwell::bridge
