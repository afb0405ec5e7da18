/*
 * Builds the JavaScript text that delivers replies into a page. JSON values are written under a
 * nesting limit, and large objects and arrays are wrapped in a JSON.parse string literal. Results
 * are then wrapped in runCallback calls, either one at a time, batched into a single loop, or
 * inside a script that first fetches a parked body through the call endpoint.
 */
#include "framework/bridge/reply_scripts.h"

#include <charconv>
#include <memory>
#include <utility>

#include "framework/bridge/json_nesting.h"
#include "framework/bridge/json_writer.h"
#include "framework/bridge/wire_names.h"
#include "framework/core/async_runtime.h"

namespace tarnwell::bridge {
namespace {

// Reply values whose text is this long or longer are freed on a worker.
constexpr std::size_t kFreedOffThreadSize = 32 * 1024;

}  // namespace

std::string json_text(const nlohmann::json& value) {
  // A value too deep to write is written as the text that says so.
  if (std::optional<std::string> text = write_json(value, kMaxJsonNesting)) {
    return std::move(*text);
  }
  return nlohmann::json(nesting_error_text()).dump();
}

InvokeReply written_reply(InvokeReply reply) {
  auto* json = std::get_if<nlohmann::json>(&reply.payload);
  if (json == nullptr) {
    return reply;
  }
  std::optional<std::string> text = write_json(*json, kMaxJsonNesting);
  // Freeing a value of many thousand nodes takes as long as writing it.
  if (!text || text->size() >= kFreedOffThreadSize) {
    auto value = std::make_shared<nlohmann::json>(std::move(*json));
    AsyncRuntime::global().spawn([value = std::move(value)]() mutable { value.reset(); });
  }
  if (!text) {
    return InvokeReply::failure(nlohmann::json(nesting_error_text()));
  }
  // Storing the text means later writers, such as payload_json_text, use it without serialising
  // again.
  reply.payload = JsonText{std::move(*text)};
  return reply;
}

std::string_view payload_json_text(const ReplyPayload& payload, std::string& scratch) {
  if (const auto* written = std::get_if<JsonText>(&payload)) return written->text;
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&payload)) {
    scratch = byte_array_json(*bytes);
  } else {
    scratch = json_text(std::get<nlohmann::json>(payload));
  }
  return scratch;
}

std::string byte_array_json(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Each byte takes at most three digits plus a comma; for example, bytes 1 and 255 give
  // "[1,255]".
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (at != 0) out += ',';
    out += std::to_string(bytes[at]);
  }
  out += ']';
  return out;
}

std::size_t parse_form_size(std::string_view json) {
  // The 14 is 12 characters for "JSON.parse('" plus 2 for "')". Each backslash or single quote
  // costs one escape, so a 12-character JSON text containing one quote needs 12 + 14 + 1 = 27.
  std::size_t size = json.size() + 14;  // "JSON.parse('" and "')"
  for (char c : json) {
    if (c == '\\' || c == '\'') ++size;
  }
  return size;
}

// Only objects and arrays longer than kLiteralJsonLimit use the parse form, and only when the
// wrapped text stays under kParseFormLimit.
bool uses_parse_form(std::size_t json_size, char first, std::size_t form_size) {
  return json_size > kLiteralJsonLimit && (first == '{' || first == '[') &&
         form_size < kParseFormLimit;
}

std::string script_value(std::string_view json) {
  if (json.empty()) {
    return std::string(json);
  }
  // The size is counted only for texts long enough to qualify; the 0 otherwise is never compared,
  // because the length test fails first.
  const std::size_t form_size = json.size() > kLiteralJsonLimit ? parse_form_size(json) : 0;
  if (!uses_parse_form(json.size(), json.front(), form_size)) {
    return std::string(json);
  }
  std::string out;
  out.reserve(form_size);
  out += "JSON.parse('";
  for (char c : json) {
    // Escaping backslashes and single quotes lets the string literal reproduce the JSON text
    // exactly.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += "')";
  return out;
}

std::string run_callback_script(std::uint32_t id, std::string_view expression) {
  std::string out;
  out.reserve(expression.size() + 64);
  out += kPageInternals;
  out += ".runCallback(";
  out += std::to_string(id);
  out += ", ";
  out += expression;
  out += ')';
  return out;
}

std::string inline_callback_script(std::uint32_t id, std::string_view json) {
  return run_callback_script(id, script_value(json));
}

std::string message_answers_script(std::span<const std::string> answers) {
  // One short loop over a flat list of ids and values, however many answers it carries. A list
  // literal and an index loop call no page code (an iterator could be replaced by the page).
  std::string out = "{ const answers = [";
  for (const std::string& answer : answers) {
    // Each answer is "id value". An entry with no space, or with an id that is empty or not all
    // digits, is skipped; for example, "7 {\"a\":1}" adds "7, {\"a\":1}, ".
    const std::size_t space = answer.find(' ');
    if (space == std::string::npos) continue;
    std::uint32_t id = 0;
    const char* id_end = answer.data() + space;
    const auto [end, error] = std::from_chars(answer.data(), id_end, id);
    if (error != std::errc() || end != id_end) continue;  // also an empty id
    out.append(answer, 0, space);
    out += ", ";
    out += script_value(std::string_view(answer).substr(space + 1));
    out += ", ";
  }
  // Each callback runs in its own try, so one that throws is logged and the rest still run.
  out += "]; for (let i = 0; i < answers.length; i += 2) { try { ";
  out += kPageInternals;
  out +=
      ".runCallback(answers[i], answers[i + 1]) } catch (e) { try { console.error(e) } catch {} } "
      "} }";
  return out;
}

std::string array_buffer_expression(std::span<const std::uint8_t> bytes) {
  // For example, bytes 1 and 2 give "new Uint8Array([1,2]).buffer".
  return "new Uint8Array(" + byte_array_json(bytes) + ").buffer";
}

std::string channel_message_expression(std::string_view value, std::uint64_t index) {
  std::string out = "{ message: ";
  out += value;
  out += ", index: ";
  out += std::to_string(index);
  out += " }";
  return out;
}

std::string fetch_parked_script(std::uint32_t callback, std::uint32_t data_id,
                                std::optional<std::uint64_t> index) {
  // With an index, the callback receives { message: value, index: n }; without one, it receives
  // the fetched value itself.
  const std::string value =
      index ? channel_message_expression("value", *index) : std::string("value");
  std::string out;
  out += kPageInternals;
  out += ".invoke('";
  out += kChannelFetchCommand;
  // The page asks for the parked body through the channel-fetch command, naming the data id in the
  // channel-id header; any failure is only logged.
  out += "', null, { headers: { '";
  out += kChannelIdHeader;
  out += "': '";
  out += std::to_string(data_id);
  out += "' } }).then((value) => ";
  out += run_callback_script(callback, value);
  out += ").catch(console.error)";
  return out;
}

std::string json_error_script(std::string_view reader_message) {
  // Writing the message through json_text makes it a quoted, escaped string literal.
  return "console.error(" +
         json_text(nlohmann::json("JSON error: " + std::string(reader_message))) + ")";
}

}  // namespace tarnwell::bridge
