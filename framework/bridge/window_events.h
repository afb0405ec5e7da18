// The window events that pages can listen to: their names and payloads.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/platform/platform.h"

namespace tarnwell::bridge {

// Every window event's name starts with this; it passes the event name rule itself.
inline constexpr std::string_view kEventNamePrefix = "tarnwell://";

struct PageEvent {
  std::string name;
  nlohmann::json payload;
  // The file-drag events come from the web view and reach its listeners, not the window's.
  bool from_webview = false;
};

PageEvent page_event_of(const platform::WindowEvent& event);

// "webview-created" and "window-created", with the new label.
PageEvent webview_created_event(const std::string& label);
PageEvent window_created_event(const std::string& label);

std::string close_requested_event_name();

}  // namespace tarnwell::bridge
