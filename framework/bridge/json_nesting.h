// Call and reply JSON with a bounded nesting depth. The JSON library copies and writes values
// recursively, so a page that sends (or a command that builds) a value nested a million levels
// deep would overflow the main thread's stack; the bridge refuses such values first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// Whether `value` nests no deeper than kMaxJsonNesting (walked without recursion).
bool within_nesting_limit(const nlohmann::json& value);

// The failure that replaces `reply` when its JSON is too deep to write; nothing otherwise.
std::optional<InvokeReply> too_deep_reply_failure(const InvokeReply& reply);

}  // namespace tarnwell::bridge
