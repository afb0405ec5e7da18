// The settings of one window and the web view inside it. The field order is the order of the
// settings' keys, which is also the order of the JSON array form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/result.h"
#include "framework/core/url.h"

namespace tarnwell {

// A page served from the embedded assets, named by its path ("index.html").
struct AppPath {
  std::string path;
  bool operator==(const AppPath&) const = default;
};

// An address outside the application: the text as written and its parsed form.
struct WebAddress {
  std::string text;
  Url parsed;
  bool operator==(const WebAddress&) const = default;
};

// Where a window's web view starts.
using WindowUrl = std::variant<AppPath, WebAddress>;

// A margin kept free at the edges of the screen when a window would not fit.
struct PreventOverflowMargin {
  double width = 0;
  double height = 0;
  bool operator==(const PreventOverflowMargin&) const = default;
};

// Either the plain flag or a margin.
using PreventOverflow = std::variant<bool, PreventOverflowMargin>;

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  bool operator==(const Color&) const = default;
};

enum class Theme { kLight, kDark };

enum class TitleBarStyle { kVisible, kTransparent, kOverlay };

enum class BackgroundThrottling { kDisabled, kSuspend, kThrottle };

enum class ScrollBarStyle { kDefault, kFluentOverlay };

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
  bool operator==(const WindowEffects&) const = default;
};

// The title a window gets when its settings name none.
inline constexpr std::string_view kDefaultWindowTitle = "App";

// The start page of a window whose settings name none.
inline constexpr std::string_view kDefaultWindowPath = "index.html";

struct WindowSettings {
  std::string label = "main";                                         // 0
  bool create = true;                                                 // 1
  WindowUrl url = AppPath{std::string(kDefaultWindowPath)};           // 2
  std::optional<std::string> user_agent;                              // 3
  bool drag_drop_enabled = true;                                      // 4
  bool center = false;                                                // 5
  std::optional<double> x;                                            // 6
  std::optional<double> y;                                            // 7
  double width = 800;                                                 // 8
  double height = 600;                                                // 9
  std::optional<double> min_width;                                    // 10
  std::optional<double> min_height;                                   // 11
  std::optional<double> max_width;                                    // 12
  std::optional<double> max_height;                                   // 13
  std::optional<PreventOverflow> prevent_overflow;                    // 14
  bool resizable = true;                                              // 15
  bool maximizable = true;                                            // 16
  bool minimizable = true;                                            // 17
  bool closable = true;                                               // 18
  std::string title = std::string(kDefaultWindowTitle);               // 19
  bool fullscreen = false;                                            // 20
  bool focus = true;                                                  // 21
  bool focusable = true;                                              // 22
  bool transparent = false;                                           // 23
  bool maximized = false;                                             // 24
  bool visible = true;                                                // 25
  bool decorations = true;                                            // 26
  bool always_on_bottom = false;                                      // 27
  bool always_on_top = false;                                         // 28
  bool visible_on_all_workspaces = false;                             // 29
  bool content_protected = false;                                     // 30
  bool skip_taskbar = false;                                          // 31
  std::optional<std::string> window_classname;                        // 32
  std::optional<Theme> theme;                                         // 33
  TitleBarStyle title_bar_style = TitleBarStyle::kVisible;            // 34
  std::optional<LogicalPosition> traffic_light_position;              // 35
  bool hidden_title = false;                                          // 36
  bool accept_first_mouse = false;                                    // 37
  std::optional<std::string> tabbing_identifier;                      // 38
  std::optional<std::string> additional_browser_args;                 // 39
  bool shadow = true;                                                 // 40
  std::optional<WindowEffects> window_effects;                        // 41
  bool incognito = false;                                             // 42
  std::optional<std::string> parent;                                  // 43
  std::optional<WebAddress> proxy_url;                                // 44
  bool zoom_hotkeys_enabled = false;                                  // 45
  bool browser_extensions_enabled = false;                            // 46
  bool use_https_scheme = false;                                      // 47
  std::optional<bool> devtools;                                       // 48
  std::optional<Color> background_color;                              // 49
  std::optional<BackgroundThrottling> background_throttling;          // 50
  bool javascript_disabled = false;                                   // 51
  bool allow_link_preview = true;                                     // 52
  bool disable_input_accessory_view = false;                          // 53
  std::optional<std::filesystem::path> data_directory;                // 54
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;  // 55
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::kDefault;         // 56
  std::optional<std::string> activity_name;                           // 57
  std::optional<std::string> created_by_activity_name;                // 58
  std::optional<std::string> requested_by_scene_identifier;           // 59
  bool general_autofill_enabled = true;                               // 60

  bool operator==(const WindowSettings&) const = default;
};

// The number of settings, and so the longest array form.
inline constexpr std::size_t kWindowSettingCount = 61;

// The 61 keys in field order.
std::span<const std::string_view> window_setting_keys();

// Every name the reader accepts (the keys, their second spellings and
// "disable_input_accessory_view"), 97 in all.
std::span<const std::string_view> accepted_window_setting_names();

// Reads window settings from JSON text: an object (keys matched exactly, each setting at most once
// in any of its spellings, unknown keys refused, missing keys at their defaults) or an array of the
// values in key order. Reading from text is what lets a key given twice be seen.
// An array shorter than 61 values leaves the settings after its last value at their defaults; a
// longer one is refused. JSON null leaves an optional setting absent.
Result<WindowSettings> read_window_settings(std::string_view json_text);

// The same rules for a value parsed already. A parsed object no longer shows a name given twice, so
// only a setting given in two spellings is refused as a duplicate here.
Result<WindowSettings> window_settings_from_json(const nlohmann::json& value);

}  // namespace tarnwell
