// Event names and targets: which names an event may have, and which listeners an emitted event
// reaches.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/result.h"

namespace tarnwell::bridge {

// Where an event is sent, or what a listener listens to.
struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // AnyLabel, Window, Webview and WebviewWindow only

  bool operator==(const EventTarget&) const = default;
};

// {"kind": ..., "label": ...}; the label only for the kinds that carry one.
Result<EventTarget> parse_event_target(const nlohmann::json& value);
nlohmann::json to_json(const EventTarget& target);

// The event group's emit_to: whether a listener registered for `listener` gets an event sent to
// `emitted` (emit itself is emit_to with Any).
bool emitted_target_reaches(const EventTarget& emitted, const EventTarget& listener);

// A window's own event: Any, or Window / WebviewWindow with the window's label.
bool window_event_reaches(std::string_view window_label, const EventTarget& listener);
// A file-drag event of a web view: Any, or Webview / WebviewWindow with the web view's label.
bool webview_event_reaches(std::string_view webview_label, const EventTarget& listener);

// Unicode letters and digits, "-", "/", ":" and "_"; the empty name passes.
bool is_valid_event_name(std::string_view name);

// The reason a page call's "event" argument fails with.
inline constexpr std::string_view kEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
// What a name emitted by the native side fails with: this, then the name.
inline constexpr std::string_view kNativeEventNameError =
    "only alphanumeric, '-', '/', ':', '_' permitted for event names: ";

}  // namespace tarnwell::bridge
