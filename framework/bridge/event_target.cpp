/*
 * Reads and writes event targets as JSON objects, decides which listeners an emitted, window or
 * web-view event reaches, and checks event names with ICU's Unicode properties. One table of kind
 * names serves both the reader and the writer, and has_label decides for both which kinds carry a
 * label.
 */
#include "framework/bridge/event_target.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <utility>

namespace tarnwell::bridge {
namespace {

using Kind = EventTarget::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 6> kKindNames{{
    {Kind::Any, "Any"},
    {Kind::AnyLabel, "AnyLabel"},
    {Kind::App, "App"},
    {Kind::Window, "Window"},
    {Kind::Webview, "Webview"},
    {Kind::WebviewWindow, "WebviewWindow"},
}};

// Any and App carry no label; the other four kinds do.
bool has_label(Kind kind) { return kind != Kind::Any && kind != Kind::App; }

// Letters and digits in the Unicode sense: the Alphabetic property, or a numeric general category.
bool is_alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

Result<EventTarget> parse_event_target(const nlohmann::json& value) {
  if (!value.is_object()) return fail("invalid type: expected an event target object");
  auto kind_member = value.find("kind");
  if (kind_member == value.end() || !kind_member->is_string()) {
    return fail("missing field `kind`");
  }
  const auto& name = kind_member->get_ref<const std::string&>();
  EventTarget target;
  bool known = false;
  // The loop goes on past a match; the table's names are distinct, so at most one matches.
  for (const auto& [kind, kind_name] : kKindNames) {
    if (kind_name == name) {
      target.kind = kind;
      known = true;
    }
  }
  if (!known) return fail("unknown variant `" + name + "`");
  // A label given with Any or App is ignored, as are members other than kind and label.
  if (has_label(target.kind)) {
    auto label = value.find("label");
    if (label == value.end() || !label->is_string()) return fail("missing field `label`");
    target.label = label->get<std::string>();
  }
  return target;
}

nlohmann::json to_json(const EventTarget& target) {
  // kind starts empty and is overwritten by the table entry for the target's kind.
  nlohmann::json out{{"kind", ""}};
  for (const auto& [kind, kind_name] : kKindNames) {
    if (kind == target.kind) out["kind"] = std::string(kind_name);
  }
  if (has_label(target.kind)) out["label"] = target.label;
  return out;
}

bool emitted_target_reaches(const EventTarget& emitted, const EventTarget& listener) {
  // Any on either side matches regardless of the other side's kind or label.
  if (emitted.kind == Kind::Any || listener.kind == Kind::Any) return true;
  switch (emitted.kind) {
    case Kind::App:
      return listener.kind == Kind::App;
    case Kind::AnyLabel:
      // AnyLabel reaches every labelled listener with the same label, whatever its kind: an event
      // sent to AnyLabel "main" reaches a Window "main" listener.
      return has_label(listener.kind) && listener.label == emitted.label;
    case Kind::Window:
    case Kind::Webview:
    case Kind::WebviewWindow:
      // A labelled kind reaches listeners of that same kind, or AnyLabel, with an equal label; App
      // listeners are never reached here.
      return (listener.kind == emitted.kind || listener.kind == Kind::AnyLabel) &&
             listener.label == emitted.label;
    case Kind::Any:
      break;
  }
  return false;
}

bool window_event_reaches(std::string_view window_label, const EventTarget& listener) {
  return listener.kind == Kind::Any ||
         ((listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow) &&
          listener.label == window_label);
}

bool webview_event_reaches(std::string_view webview_label, const EventTarget& listener) {
  return listener.kind == Kind::Any ||
         ((listener.kind == Kind::Webview || listener.kind == Kind::WebviewWindow) &&
          listener.label == webview_label);
}

bool is_valid_event_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  // Names too long for an int32 length are refused, since U8_NEXT takes int32 offsets.
  if (std::cmp_not_equal(length, name.size())) return false;
  std::int32_t at = 0;
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    // U8_NEXT yields a negative code point for ill-formed bytes.
    if (c < 0) return false;  // not UTF-8
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    if (!is_alphanumeric(c)) return false;
  }
  return true;
}

}  // namespace tarnwell::bridge
