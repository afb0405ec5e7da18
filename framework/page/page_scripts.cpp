/*
 * Turns the embedded page script texts into ready scripts. Texts with per-page values are copied,
 * and each value is made into an ASCII JSON string literal by string_literal, which replace_all
 * then puts in place of its token. Texts without values are returned as views of the embedded
 * data. The listen and delivery scripts are built by concatenation instead, with event names and
 * JSON text put in as given.
 */
#include "framework/page/page_scripts.h"

#include <nlohmann/json.hpp>

#include "framework/page/embedded.h"

TARNWELL_EMBEDDED_TEXT(page_message_channel_webkit_js)
TARNWELL_EMBEDDED_TEXT(page_bootstrap_js)
TARNWELL_EMBEDDED_TEXT(page_sender_js)
TARNWELL_EMBEDDED_TEXT(page_body_encoder_js)
TARNWELL_EMBEDDED_TEXT(page_metadata_js)
TARNWELL_EMBEDDED_TEXT(page_pattern_js)
TARNWELL_EMBEDDED_TEXT(page_dispatcher_js)
TARNWELL_EMBEDDED_TEXT(page_core_js)
TARNWELL_EMBEDDED_TEXT(page_channel_js)
TARNWELL_EMBEDDED_TEXT(page_event_initialisation_js)
TARNWELL_EMBEDDED_TEXT(page_path_js)
TARNWELL_EMBEDDED_TEXT(page_event_internals_js)
TARNWELL_EMBEDDED_TEXT(page_drag_region_js)
TARNWELL_EMBEDDED_TEXT(page_link_opening_js)

namespace tarnwell::page {
namespace {

// A JSON string literal is a valid script string literal; ASCII only keeps U+2028 and friends out
// of the script text.
std::string string_literal(std::string_view text) {
  // ensure_ascii escapes every non-ASCII character, and replace puts U+FFFD in place of invalid
  // UTF-8 instead of throwing; for example, a"b becomes "a\"b".
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string replace_all(std::string text, std::string_view token, std::string_view value) {
  // An empty token would be found again at the same position each time without advancing, so the
  // loop would never end.
  if (token.empty()) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // The search runs over the original text, so a replacement is never searched again; for example,
  // text x{T}y{T} with token {T} and value 1 gives x1y1.
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, from)) {
    out.append(text, from, at - from);
    out.append(value);
    from = at + token.size();
  }
  // Copies whatever follows the last match, or the whole text when there was none.
  out.append(text, from, std::string::npos);
  return out;
}

std::string_view webkit_message_channel_script() {
  return embedded::page_message_channel_webkit_js;
}

std::string_view bootstrap_script() { return embedded::page_bootstrap_js; }

std::string_view body_encoder_script() { return embedded::page_body_encoder_js; }

std::string_view channel_class_script() { return embedded::page_channel_js; }

std::string render_sender_script(std::string_view call_key) {
  // The encoder goes in last so that a token inside its text could never be replaced.
  std::string text = replace_all(std::string(embedded::page_sender_js), "__TEMPLATE_call_key__",
                                 string_literal(call_key));
  return replace_all(std::move(text), "__RAW_body_encoder__", embedded::page_body_encoder_js);
}

std::string render_metadata_script(std::string_view window_label, std::string_view webview_label) {
  std::string text = replace_all(std::string(embedded::page_metadata_js),
                                 "__TEMPLATE_window_label__", string_literal(window_label));
  return replace_all(std::move(text), "__TEMPLATE_webview_label__", string_literal(webview_label));
}

std::string render_initialisation_script(const InitialisationValues& values) {
  // The pattern token becomes a whole JSON object, not a string literal: the default value gives
  // {"pattern":"brownfield"}.
  std::string pattern = replace_all(std::string(embedded::page_pattern_js), "__TEMPLATE_pattern__",
                                    nlohmann::json{{"pattern", values.pattern}}.dump(
                                        -1, ' ', true, nlohmann::json::error_handler_t::replace));
  std::string core =
      replace_all(std::string(embedded::page_core_js), "__TEMPLATE_protocol_url_before_name__",
                  string_literal(values.core.protocol_url_before_name));
  core = replace_all(std::move(core), "__TEMPLATE_protocol_url_after_name__",
                     string_literal(values.core.protocol_url_after_name));

  // The leading semicolon ends any statement left open by a script in front of this one, and the
  // function scope keeps these declarations off the global scope.
  std::string out = ";(function () {\n";
  // Put first so that the prototype is frozen before any of the following scripts in this scope
  // run.
  if (values.freeze_object_prototype) {
    out += "Object.freeze(Object.prototype)\n";
  }
  out += pattern;
  out += '\n';
  out += embedded::page_dispatcher_js;
  out += '\n';
  out += core;
  out += '\n';
  out += embedded::page_event_initialisation_js;
  out += "\n})()\n";
  return out;
}

// Each character becomes a one-character string literal; for example, '/' and ':' give "/" and
// ":".
std::string render_path_script(char separator, char delimiter) {
  std::string text = replace_all(std::string(embedded::page_path_js), "__TEMPLATE_separator__",
                                 string_literal(std::string(1, separator)));
  return replace_all(std::move(text), "__TEMPLATE_delimiter__",
                     string_literal(std::string(1, delimiter)));
}

std::string_view event_internals_script() { return embedded::page_event_internals_js; }

std::string render_drag_region_script(std::string_view os_name) {
  return replace_all(std::string(embedded::page_drag_region_js), "__TEMPLATE_os_name__",
                     string_literal(os_name));
}

std::string_view link_opening_script() { return embedded::page_link_opening_js; }

std::string render_listen_script(std::string_view event, std::uint64_t event_id,
                                 std::string_view target_json, std::uint32_t handler_id) {
  // `event` goes in unescaped between single quotes, which is why the header requires it to pass
  // the event name rule; target_json goes in as raw script text.
  std::string script = ";(function () {\nconst table = '";
  script += kListenerTableProperty;
  script += "'\nconst event = '";
  script += event;
  // The table and its per-event objects have no prototype, so an event name such as toString is
  // not found through Object.prototype. defineProperty leaves them non-writable and
  // non-enumerable, and an existing table or event object is reused.
  script +=
      "'\n"
      "if (!Object.prototype.hasOwnProperty.call(window, table)) {\n"
      "  Object.defineProperty(window, table, { value: Object.create(null) })\n"
      "}\n"
      "const listeners = window[table]\n"
      "if (!(event in listeners)) {\n"
      "  Object.defineProperty(listeners, event, { value: Object.create(null) })\n"
      "}\n"
      "Object.defineProperty(listeners[event], ";
  // The listener is stored under its numeric id as a configurable property so that it can be
  // deleted later; for example, event x, id 7 and handler 3 give listeners['x'][7] = { target:
  // ..., handlerId: 3 }.
  script += std::to_string(event_id);
  script += ", {\n  value: { target: ";
  script += target_json;
  script += ", handlerId: ";
  script += std::to_string(handler_id);
  script += " },\n  configurable: true\n})\n})()\n";
  return script;
}

std::string render_delivery_script(std::string_view event, std::string_view payload_json,
                                   const std::vector<std::uint64_t>& event_ids) {
  std::string ids;
  // Ids are joined with commas: {4, 9} gives 4,9, and an empty vector gives an empty array.
  for (std::uint64_t id : event_ids) {
    if (!ids.empty()) ids += ',';
    ids += std::to_string(id);
  }
  std::string script = ";(function () {\nconst deliver = window['";
  script += kDeliveryFunctionProperty;
  // The typeof check makes the script do nothing in a page where event initialisation has not
  // defined the delivery function.
  script += "']\nif (typeof deliver === 'function') {\n  deliver({ event: '";
  script += event;
  script += "', payload: ";
  script += payload_json;
  script += " }, [";
  script += ids;
  script += "])\n}\n})()\n";
  return script;
}

}  // namespace tarnwell::page
