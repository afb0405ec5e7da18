/*
 * Turns a platform window event into the page event its listeners receive. The name is
 * kEventNamePrefix followed by a fixed suffix per kind, and the payload is JSON built from the
 * event's fields. Size and position go through shared helpers, so resize, scale-change and the
 * drag events give the same shapes. Only the drag events are marked as coming from the web view.
 */
#include "framework/bridge/window_events.h"

namespace tarnwell::bridge {
namespace {

using Kind = platform::WindowEventKind;
using nlohmann::json;

// Plain concatenation: the suffix "resize" gives kEventNamePrefix followed by "resize", with no
// separator added.
std::string named(std::string_view suffix) {
  std::string name(kEventNamePrefix);
  name += suffix;
  return name;
}

json size_of(const platform::WindowEvent& event) {
  return json{{"width", event.width}, {"height", event.height}};
}

json position_of(const platform::WindowEvent& event) {
  return json{{"x", event.x}, {"y", event.y}};
}

}  // namespace

std::string close_requested_event_name() { return named("close-requested"); }

// Each listed kind maps to exactly one name; kinds with nothing to report carry a null payload.
PageEvent page_event_of(const platform::WindowEvent& event) {
  switch (event.kind) {
    case Kind::Resized:
      return {named("resize"), size_of(event)};
    case Kind::Moved:
      return {named("move"), position_of(event)};
    case Kind::CloseRequested:
      // Built through close_requested_event_name, so this name is the same text that function
      // gives its other callers.
      return {close_requested_event_name(), nullptr};
    case Kind::Destroyed:
      return {named("destroyed"), nullptr};
    case Kind::Focused:
      return {named("focus"), nullptr};
    case Kind::Unfocused:
      return {named("blur"), nullptr};
    case Kind::ScaleFactorChanged:
      return {named("scale-change"),
              json{{"scaleFactor", event.scale_factor}, {"size", size_of(event)}}};
    case Kind::ThemeChanged:
      // The payload is a bare JSON string, "dark" or "light", not an object.
      return {named("theme-changed"), event.dark_theme ? "dark" : "light"};
    case Kind::DragEntered:
      return {named("drag-enter"), json{{"paths", event.paths}, {"position", position_of(event)}},
              true};
    case Kind::DragOver:
      return {named("drag-over"), json{{"position", position_of(event)}}, true};
    case Kind::DragDropped:
      return {named("drag-drop"), json{{"paths", event.paths}, {"position", position_of(event)}},
              true};
    case Kind::DragLeft:
      return {named("drag-leave"), nullptr, true};
  }
  // Reached only when event.kind holds a value none of the cases name; such an event goes out as
  // "unknown" with a null payload.
  return {named("unknown"), nullptr};
}

PageEvent webview_created_event(const std::string& label) {
  return {named("webview-created"), json{{"label", label}}};
}

PageEvent window_created_event(const std::string& label) {
  return {named("window-created"), json{{"label", label}}};
}

}  // namespace tarnwell::bridge
