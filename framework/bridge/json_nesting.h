// Call and reply JSON with a bounded nesting depth. The JSON library copies and writes values
// recursively, so a page that sends (or a command that builds) a value nested a million levels
// deep would overflow the main thread's stack; the bridge refuses such values first.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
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

// The members of a JSON object that a reader asks for by name, read without building the rest.
struct ObjectMembers {
  bool is_object = false;  // false when the text holds another kind of value
  // By the index of their names: the last member of that name, or nothing.
  std::vector<std::optional<nlohmann::json>> values;
  // The member that may be deferred, set apart (and then nothing in `values`); null when not.
  std::shared_ptr<const DeferredJson> deferred;
};

// Reads `text` as read_bounded_json does (the same values and the same errors) and gives the
// members called `names`. When the text is of kDeferredBodySize or more and the fast reader accepts
// it, member `names[deferrable]`, when it is an array or an object, comes back deferred.
Result<ObjectMembers> read_object_members(std::string_view text,
                                          std::span<const std::string_view> names,
                                          std::size_t deferrable);

}  // namespace tarnwell::bridge
