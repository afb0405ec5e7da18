// The scripts through which replies and channel messages reach a page, and their size rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/invoke.h"

namespace tarnwell::bridge {

// Objects and arrays longer than this are written as JSON.parse('...') rather than as literals.
inline constexpr std::size_t kLiteralJsonLimit = 10240;
// A JSON.parse('...') form of this size or more falls back to the literal (2^30 - 2).
inline constexpr std::size_t kParseFormLimit = 1073741822;
// Channel messages up to these sizes are written into the script; larger ones are parked.
inline constexpr std::size_t kInlineByteLimit = 1023;
inline constexpr std::size_t kInlineJsonLimit = 8191;

// The JSON text of a value (ill-formed UTF-8 in strings is replaced, never thrown; a value nested
// deeper than kMaxJsonNesting becomes the JSON string of the nesting text).
std::string json_text(const nlohmann::json& value);
// The JSON text of a payload: written text as it is, without a copy, or the text of a value (or
// of bytes, as an array of numbers) written into `scratch`. Valid while both live.
std::string_view payload_json_text(const ReplyPayload& payload, std::string& scratch);

// `reply` with its JSON value written out once (a JsonText payload) for a route to send as it is;
// a value nested deeper than kMaxJsonNesting becomes the failure that says so. A large value is
// freed on a worker, off the thread that answers the page.
InvokeReply written_reply(InvokeReply reply);

// "[1,2,3]": bytes as a JSON array of numbers.
std::string byte_array_json(std::span<const std::uint8_t> bytes);

// The size of the JSON.parse('...') form of `json`: the escaped text and the 14 bytes around it.
std::size_t parse_form_size(std::string_view json);

// Whether a JSON text is written in the JSON.parse('...') form, given its size, its first byte
// and the size that form would have.
bool uses_parse_form(std::size_t json_size, char first, std::size_t form_size);

// How a value's JSON text is written into a script: as it is, or in the JSON.parse('...') form.
std::string script_value(std::string_view json);

// "window.__TARNWELL_INTERNALS__.runCallback(<id>, <expression>)".
std::string run_callback_script(std::uint32_t id, std::string_view expression);

// The inline callback script: runCallback with the id and the value's JSON text.
std::string inline_callback_script(std::uint32_t id, std::string_view json);

// The script that delivers several message answers ("<id> <JSON text>" each, the form the page's
// message channel takes) in their order, each as the inline callback script would: a callback
// that throws is reported on the page's console and does not keep the ones after it from running.
// An answer not of that form is left out.
std::string message_answers_script(std::span<const std::string> answers);

// "new Uint8Array([...]).buffer".
std::string array_buffer_expression(std::span<const std::uint8_t> bytes);

// "{ message: <value>, index: <n> }".
std::string channel_message_expression(std::string_view value, std::uint64_t index);

// Fetches parked data `data_id` through the channel fetch command and passes it to callback
// `callback`, wrapped as a page channel message with `index` when one is given.
std::string fetch_parked_script(std::uint32_t callback, std::uint32_t data_id,
                                std::optional<std::uint64_t> index);

// console.error with the JSON string of "JSON error: " + `reader_message`.
std::string json_error_script(std::string_view reader_message);

}  // namespace tarnwell::bridge
