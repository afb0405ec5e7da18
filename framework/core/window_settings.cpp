/*
 * Reads the settings of a window from JSON into a WindowSettings. The JSON is either an object
 * keyed by setting names or an array of values in field order. The constant table kSettings ties
 * each setting's spellings to a reader that writes one field, and name tables built from it at
 * compile time map every accepted name back to its row. read_window_settings parses the text while
 * a KeyRule judges each key as it is met, then hands the value to window_settings_from_json, which
 * sends each member or element to its row's reader. The small readers return a Status whose
 * message gains the names it was read under.
 */
#include "framework/core/window_settings.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/json_reader.h"
#include "framework/core/text.h"

namespace tarnwell {
namespace {

using Json = nlohmann::json;

// Quotes a name for an error text; control characters and broken UTF-8 cannot garble the message.
std::string quote_name(std::string_view name) {
  // Dumping the name as a JSON string quotes it and escapes control characters, and the replace
  // handler puts U+FFFD in place of invalid UTF-8 instead of throwing. A name holding a newline
  // thus comes out as "a\nb", with the escape spelled out.
  return Json(std::string(name)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Names the JSON kind for error messages; the default case covers kinds that no setting reader
// accepts, such as binary values.
std::string_view kind_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

Error expected(std::string_view what, const Json& found) {
  // Gives messages such as "expected a boolean, found a number".
  return fail("expected " + std::string(what) + ", found " + std::string(kind_of(found)));
}

// Prefixes a nested reader's error with the name it was read under.
Status within(std::string_view name, Status status) {
  // A success passes through; each nesting level adds one name. A text radius inside windowEffects
  // ends as window settings: "windowEffects": "radius": expected a number, found a text.
  if (status.ok()) return status;
  return fail(quote_name(name) + ": " + status.error().message);
}

// ---- value readers -------------------------------------------------------------------------

Status read_bool(const Json& v, bool& out) {
  if (!v.is_boolean()) return expected("a boolean", v);
  out = v.get<bool>();
  return {};
}

Status read_number(const Json& v, double& out) {
  if (!v.is_number()) return expected("a number", v);
  // Integer and floating JSON numbers are both accepted and widened to double.
  out = v.get<double>();
  return {};
}

Status read_text(const Json& v, std::string& out) {
  if (!v.is_string()) return expected("a text", v);
  out = v.get_ref<const std::string&>();
  return {};
}

Status read_byte(const Json& v, std::uint8_t& out) {
  // Only integer JSON numbers can be bytes. Unsigned values are range-checked as uint64, since a
  // huge one need not fit int64, and signed ones must lie in 0..255. For example, 200 passes, 256
  // and -1 fail, and 2.0 fails because it parses as a float.
  if (v.is_number_unsigned() || v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() <= 255 : (n >= 0 && n <= 255)) {
      out = static_cast<std::uint8_t>(n);
      return {};
    }
  }
  // A float or out-of-range number gets the shorter message, since its kind is already a number;
  // any other kind names what was found.
  if (v.is_number()) return fail("expected a whole number from 0 to 255");
  return expected("a whole number from 0 to 255", v);
}

Status read_path(const Json& v, std::filesystem::path& out) {
  std::string text;
  if (auto status = read_text(v, text); !status.ok()) return status;
  out = std::filesystem::path(text);
  return {};
}

template <class T, Status (*Read)(const Json&, T&)>
Status read_optional(const Json& v, std::optional<T>& out) {
  // JSON null clears the optional. Otherwise the value is read into a fresh T, and out is assigned
  // only on success, so a failed read leaves it as it was.
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T value{};
  if (auto status = Read(v, value); !status.ok()) return status;
  out = std::move(value);
  return {};
}

// Checks that an object holds only the given member names.
Status only_members(const Json& object, std::initializer_list<std::string_view> names) {
  for (const auto& [key, value] : object.items()) {
    // Keys are matched exactly against the allowed names, and the first stranger fails with the
    // whole list, as in: unknown key "z", expected one of: x, y.
    if (std::ranges::find(names, key) == names.end()) {
      std::string list;
      for (std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
      return fail("unknown key " + quote_name(key) + ", expected one of: " + list);
    }
  }
  return {};
}

// Reads a required member of a small nested record.
template <class T>
Status member(const Json& object, std::string_view name, T& out, Status (*read)(const Json&, T&)) {
  const auto it = object.find(std::string(name));
  // A required member that is absent fails; a present one has its error prefixed with its name
  // through within.
  if (it == object.end()) return fail("missing key " + quote_name(name));
  return within(name, read(*it, out));
}

// Reads a member that may be missing; the current value of `out` stays then.
template <class T>
Status member_or_keep(const Json& object, std::string_view name, T& out,
                      Status (*read)(const Json&, T&)) {
  const auto it = object.find(std::string(name));
  // An absent member is no error and leaves out untouched, which is how a default, such as Color's
  // alpha of 255, survives.
  if (it == object.end()) return {};
  return within(name, read(*it, out));
}

Status read_position(const Json& v, LogicalPosition& out) {
  // Both coordinates are required and no other member is allowed.
  if (!v.is_object()) return expected("an object with \"x\" and \"y\"", v);
  if (auto s = only_members(v, {"x", "y"}); !s.ok()) return s;
  if (auto s = member(v, "x", out.x, &read_number); !s.ok()) return s;
  return member(v, "y", out.y, &read_number);
}

Status read_prevent_overflow(const Json& v, PreventOverflow& out) {
  // A bare boolean becomes the flag alternative of PreventOverflow; an object must give both
  // margins and becomes the margin alternative.
  if (v.is_boolean()) {
    out = v.get<bool>();
    return {};
  }
  if (!v.is_object()) return expected("a boolean or an object with \"width\" and \"height\"", v);
  if (auto s = only_members(v, {"width", "height"}); !s.ok()) return s;
  PreventOverflowMargin margin;
  if (auto s = member(v, "width", margin.width, &read_number); !s.ok()) return s;
  if (auto s = member(v, "height", margin.height, &read_number); !s.ok()) return s;
  out = margin;
  return {};
}

// A colour is [red, green, blue], [red, green, blue, alpha] or an object with those names; alpha
// is opaque when left out.
Status read_color(const Json& v, Color& out) {
  // Starts from a default Color, whose alpha is 255, and is copied to out only after every
  // component has been read.
  Color color;
  if (v.is_array()) {
    if (v.size() != 3 && v.size() != 4) {
      return fail("expected 3 or 4 colour components, found " + std::to_string(v.size()));
    }
    // Array element i goes to parts[i], so a three-element array never touches alpha. For example,
    // [255, 0, 0] gives opaque red, and [255, 0, 0, 300] fails with "component 3: expected a whole
    // number from 0 to 255".
    std::uint8_t* parts[] = {&color.red, &color.green, &color.blue, &color.alpha};
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (auto s = read_byte(v[i], *parts[i]); !s.ok()) {
        return fail("component " + std::to_string(i) + ": " + s.error().message);
      }
    }
  } else if (v.is_object()) {
    if (auto s = only_members(v, {"red", "green", "blue", "alpha"}); !s.ok()) return s;
    if (auto s = member(v, "red", color.red, &read_byte); !s.ok()) return s;
    if (auto s = member(v, "green", color.green, &read_byte); !s.ok()) return s;
    if (auto s = member(v, "blue", color.blue, &read_byte); !s.ok()) return s;
    if (auto s = member_or_keep(v, "alpha", color.alpha, &read_byte); !s.ok()) return s;
  } else {
    return expected("a colour as an array or an object", v);
  }
  out = color;
  return {};
}

Status read_text_list(const Json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return expected("an array of texts", v);
  // Elements are collected in a local list so that a bad element leaves out unchanged; error
  // indices count from 0.
  std::vector<std::string> list;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string text;
    if (auto s = read_text(v[i], text); !s.ok()) {
      return fail("element " + std::to_string(i) + ": " + s.error().message);
    }
    list.push_back(std::move(text));
  }
  out = std::move(list);
  return {};
}

Status read_window_effects(const Json& v, WindowEffects& out) {
  if (!v.is_object()) return expected("an object", v);
  if (auto s = only_members(v, {"effects", "state", "radius", "color"}); !s.ok()) return s;
  // Starts from a default WindowEffects rather than from out, so members left out get their
  // defaults and not whatever out held.
  WindowEffects effects;
  if (auto s = member_or_keep(v, "effects", effects.effects, &read_text_list); !s.ok()) return s;
  if (auto s = member_or_keep(v, "state", effects.state, &read_optional<std::string, &read_text>);
      !s.ok()) {
    return s;
  }
  if (auto s = member_or_keep(v, "radius", effects.radius, &read_optional<double, &read_number>);
      !s.ok()) {
    return s;
  }
  if (auto s = member_or_keep(v, "color", effects.color, &read_optional<Color, &read_color>);
      !s.ok()) {
    return s;
  }
  out = std::move(effects);
  return {};
}

// A text that parses as an absolute URL is an external address; anything else names a page of
// the embedded assets.
Status read_window_url(const Json& v, WindowUrl& out) {
  std::string text;
  if (auto s = read_text(v, text); !s.ok()) return s;
  auto parsed = parse_url(text);
  if (parsed.ok()) {
    out = WebAddress{std::move(text), std::move(parsed).value()};
  } else {
    out = AppPath{std::move(text)};
  }
  return {};
}

Status read_web_address(const Json& v, WebAddress& out) {
  std::string text;
  if (auto s = read_text(v, text); !s.ok()) return s;
  auto parsed = parse_url(text);
  // A proxy address has no asset-path fallback, so text that does not parse is refused with the
  // parser's reason.
  if (!parsed.ok()) return fail("not an absolute URL: " + parsed.error().message);
  out = WebAddress{std::move(text), std::move(parsed).value()};
  return {};
}

Status read_theme(const Json& v, Theme& out) {
  std::string text;
  if (auto s = read_text(v, text); !s.ok()) return s;
  // Only "dark", in any ASCII case, selects the dark theme; any other text, "" included, reads as
  // light.
  out = equals_ignoring_ascii_case(text, "dark") ? Theme::kDark : Theme::kLight;
  return {};
}

Status read_title_bar_style(const Json& v, TitleBarStyle& out) {
  std::string text;
  if (auto s = read_text(v, text); !s.ok()) return s;
  // Matched ignoring ASCII case; any text other than the two named styles reads as visible.
  if (equals_ignoring_ascii_case(text, "transparent")) {
    out = TitleBarStyle::kTransparent;
  } else if (equals_ignoring_ascii_case(text, "overlay")) {
    out = TitleBarStyle::kOverlay;
  } else {
    out = TitleBarStyle::kVisible;
  }
  return {};
}

Status read_background_throttling(const Json& v, BackgroundThrottling& out) {
  std::string text;
  if (auto s = read_text(v, text); !s.ok()) return s;
  // These names match exactly and in case, and an unknown one is refused, unlike the theme and the
  // title bar style.
  if (text == "disabled") {
    out = BackgroundThrottling::kDisabled;
  } else if (text == "suspend") {
    out = BackgroundThrottling::kSuspend;
  } else if (text == "throttle") {
    out = BackgroundThrottling::kThrottle;
  } else {
    return fail("unknown value " + quote_name(text) +
                ", expected one of: disabled, suspend, throttle");
  }
  return {};
}

Status read_scroll_bar_style(const Json& v, ScrollBarStyle& out) {
  std::string text;
  if (auto s = read_text(v, text); !s.ok()) return s;
  // Exact, case-sensitive match, so "Default" is refused.
  if (text == "default") {
    out = ScrollBarStyle::kDefault;
  } else if (text == "fluentOverlay") {
    out = ScrollBarStyle::kFluentOverlay;
  } else {
    return fail("unknown value " + quote_name(text) + ", expected one of: default, fluentOverlay");
  }
  return {};
}

Status read_data_store_identifier(const Json& v, std::array<std::uint8_t, 16>& out) {
  if (!v.is_array()) return expected("an array of 16 bytes", v);
  // Exactly 16 elements are needed, each a byte; an array of any other length fails before any
  // element is read.
  if (v.size() != 16) return fail("expected 16 bytes, found " + std::to_string(v.size()));
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (auto s = read_byte(v[i], bytes[i]); !s.ok()) {
      return fail("element " + std::to_string(i) + ": " + s.error().message);
    }
  }
  out = bytes;
  return {};
}

// ---- the table of settings -----------------------------------------------------------------

using FieldReader = Status (*)(const Json&, WindowSettings&);

// Fits a member pointer and a reader into the one FieldReader signature, so each row of kSettings
// can hold a plain function pointer. Read writes straight into the chosen field of settings.
template <auto Member, auto Read>
Status field(const Json& v, WindowSettings& settings) {
  return Read(v, settings.*Member);
}

// Shorthand for the read_optional form of a reader, used by the optional fields.
template <class T, Status (*Read)(const Json&, T&)>
constexpr auto opt = &read_optional<T, Read>;

// One row per setting: its key, up to two more spellings accepted for the same setting, and the
// reader for its field.
struct Setting {
  std::string_view key;
  std::string_view second;  // empty when the key has one spelling
  std::string_view third;   // empty but for one legacy spelling
  FieldReader read;
};

using W = WindowSettings;
using Str = std::string;

// Row i serves field i of WindowSettings. The array form reads value i with kSettings[i].read, and
// the same index numbers the seen flags, so rows must stay in field order.
constexpr Setting kSettings[kWindowSettingCount] = {
    {"label", "", "", &field<&W::label, &read_text>},
    {"create", "", "", &field<&W::create, &read_bool>},
    {"url", "", "", &field<&W::url, &read_window_url>},
    {"userAgent", "user-agent", "", &field<&W::user_agent, opt<Str, &read_text>>},
    {"dragDropEnabled", "drag-drop-enabled", "", &field<&W::drag_drop_enabled, &read_bool>},
    {"center", "", "", &field<&W::center, &read_bool>},
    {"x", "", "", &field<&W::x, opt<double, &read_number>>},
    {"y", "", "", &field<&W::y, opt<double, &read_number>>},
    {"width", "", "", &field<&W::width, &read_number>},
    {"height", "", "", &field<&W::height, &read_number>},
    {"minWidth", "min-width", "", &field<&W::min_width, opt<double, &read_number>>},
    {"minHeight", "min-height", "", &field<&W::min_height, opt<double, &read_number>>},
    {"maxWidth", "max-width", "", &field<&W::max_width, opt<double, &read_number>>},
    {"maxHeight", "max-height", "", &field<&W::max_height, opt<double, &read_number>>},
    {"preventOverflow", "prevent-overflow", "",
     &field<&W::prevent_overflow, opt<PreventOverflow, &read_prevent_overflow>>},
    {"resizable", "", "", &field<&W::resizable, &read_bool>},
    {"maximizable", "", "", &field<&W::maximizable, &read_bool>},
    {"minimizable", "", "", &field<&W::minimizable, &read_bool>},
    {"closable", "", "", &field<&W::closable, &read_bool>},
    {"title", "", "", &field<&W::title, &read_text>},
    {"fullscreen", "", "", &field<&W::fullscreen, &read_bool>},
    {"focus", "", "", &field<&W::focus, &read_bool>},
    {"focusable", "", "", &field<&W::focusable, &read_bool>},
    {"transparent", "", "", &field<&W::transparent, &read_bool>},
    {"maximized", "", "", &field<&W::maximized, &read_bool>},
    {"visible", "", "", &field<&W::visible, &read_bool>},
    {"decorations", "", "", &field<&W::decorations, &read_bool>},
    {"alwaysOnBottom", "always-on-bottom", "", &field<&W::always_on_bottom, &read_bool>},
    {"alwaysOnTop", "always-on-top", "", &field<&W::always_on_top, &read_bool>},
    {"visibleOnAllWorkspaces", "visible-on-all-workspaces", "",
     &field<&W::visible_on_all_workspaces, &read_bool>},
    {"contentProtected", "content-protected", "", &field<&W::content_protected, &read_bool>},
    {"skipTaskbar", "skip-taskbar", "", &field<&W::skip_taskbar, &read_bool>},
    {"windowClassname", "", "", &field<&W::window_classname, opt<Str, &read_text>>},
    {"theme", "", "", &field<&W::theme, opt<Theme, &read_theme>>},
    {"titleBarStyle", "title-bar-style", "", &field<&W::title_bar_style, &read_title_bar_style>},
    {"trafficLightPosition", "traffic-light-position", "",
     &field<&W::traffic_light_position, opt<LogicalPosition, &read_position>>},
    {"hiddenTitle", "hidden-title", "", &field<&W::hidden_title, &read_bool>},
    {"acceptFirstMouse", "accept-first-mouse", "", &field<&W::accept_first_mouse, &read_bool>},
    {"tabbingIdentifier", "tabbing-identifier", "",
     &field<&W::tabbing_identifier, opt<Str, &read_text>>},
    {"additionalBrowserArgs", "additional-browser-args", "",
     &field<&W::additional_browser_args, opt<Str, &read_text>>},
    {"shadow", "", "", &field<&W::shadow, &read_bool>},
    {"windowEffects", "window-effects", "",
     &field<&W::window_effects, opt<WindowEffects, &read_window_effects>>},
    {"incognito", "", "", &field<&W::incognito, &read_bool>},
    {"parent", "", "", &field<&W::parent, opt<Str, &read_text>>},
    {"proxyUrl", "proxy-url", "", &field<&W::proxy_url, opt<WebAddress, &read_web_address>>},
    {"zoomHotkeysEnabled", "zoom-hotkeys-enabled", "",
     &field<&W::zoom_hotkeys_enabled, &read_bool>},
    {"browserExtensionsEnabled", "browser-extensions-enabled", "",
     &field<&W::browser_extensions_enabled, &read_bool>},
    {"useHttpsScheme", "use-https-scheme", "", &field<&W::use_https_scheme, &read_bool>},
    {"devtools", "", "", &field<&W::devtools, opt<bool, &read_bool>>},
    {"backgroundColor", "background-color", "",
     &field<&W::background_color, opt<Color, &read_color>>},
    {"backgroundThrottling", "background-throttling", "",
     &field<&W::background_throttling, opt<BackgroundThrottling, &read_background_throttling>>},
    {"javascriptDisabled", "javascript-disabled", "", &field<&W::javascript_disabled, &read_bool>},
    {"allowLinkPreview", "allow-link-preview", "", &field<&W::allow_link_preview, &read_bool>},
    {"disableInputAccessoryView", "disable-input-accessory-view", "disable_input_accessory_view",
     &field<&W::disable_input_accessory_view, &read_bool>},
    {"dataDirectory", "data-directory", "",
     &field<&W::data_directory, opt<std::filesystem::path, &read_path>>},
    {"dataStoreIdentifier", "data-store-identifier", "",
     &field<&W::data_store_identifier,
            opt<std::array<std::uint8_t, 16>, &read_data_store_identifier>>},
    {"scrollBarStyle", "scroll-bar-style", "",
     &field<&W::scroll_bar_style, &read_scroll_bar_style>},
    {"activityName", "activity-name", "", &field<&W::activity_name, opt<Str, &read_text>>},
    {"createdByActivityName", "created-by-activity-name", "",
     &field<&W::created_by_activity_name, opt<Str, &read_text>>},
    {"requestedBySceneIdentifier", "requested-by-scene-identifier", "",
     &field<&W::requested_by_scene_identifier, opt<Str, &read_text>>},
    {"generalAutofillEnabled", "general-autofill-enabled", "",
     &field<&W::general_autofill_enabled, &read_bool>},
};

// The count of non-empty spellings across kSettings. make_name_tables checks it, so adding or
// removing a spelling means changing this number.
constexpr std::size_t kAcceptedNameCount = 97;

struct NameTables {
  std::array<std::string_view, kWindowSettingCount> keys{};
  std::array<std::string_view, kAcceptedNameCount> accepted{};
  std::array<std::size_t, kAcceptedNameCount> setting_of{};  // index into kSettings per name
};

// Runs at compile time to build kNames. A throw is not allowed in a constant expression, so a
// wrong kAcceptedNameCount stops the build rather than reaching run time. Names are listed row by
// row, key first, then its other spellings.
constexpr NameTables make_name_tables() {
  NameTables tables;
  std::size_t n = 0;
  for (std::size_t i = 0; i < kWindowSettingCount; ++i) {
    tables.keys[i] = kSettings[i].key;
    for (std::string_view name : {kSettings[i].key, kSettings[i].second, kSettings[i].third}) {
      if (name.empty()) continue;
      if (n == kAcceptedNameCount) throw "more accepted names than expected";
      tables.accepted[n] = name;
      tables.setting_of[n] = i;
      ++n;
    }
  }
  if (n != kAcceptedNameCount) throw "fewer accepted names than expected";
  return tables;
}

constexpr NameTables kNames = make_name_tables();

// The setting a name stands for, or kWindowSettingCount for an unknown name.
std::size_t setting_index(std::string_view name) {
  // A linear, case-sensitive scan of every accepted spelling. "user-agent" and "userAgent" both
  // give 3, while "UserAgent" gives kWindowSettingCount.
  for (std::size_t i = 0; i < kAcceptedNameCount; ++i) {
    if (kNames.accepted[i] == name) return kNames.setting_of[i];
  }
  return kWindowSettingCount;
}

const std::string& accepted_name_list() {
  // Built on first use as every accepted name joined by ", "; a function-local static is
  // initialised once, even across threads.
  static const std::string list = [] {
    std::string text;
    for (std::string_view name : kNames.accepted) {
      if (!text.empty()) text += ", ";
      text += name;
    }
    return text;
  }();
  return list;
}

constexpr std::string_view kWhat = "window settings: ";

Error unknown_key_error(std::string_view key) {
  return fail(std::string(kWhat) + "unknown key " + quote_name(key) +
              ", expected one of: " + accepted_name_list());
}

// Names both the spelling met and the setting's key, since the two may differ: duplicate key
// "user-agent" (the setting "userAgent" is already given).
Error duplicate_key_error(std::string_view key, std::size_t setting) {
  return fail(std::string(kWhat) + "duplicate key " + quote_name(key) + " (the setting " +
              quote_name(kSettings[setting].key) + " is already given)");
}

// Nesting beyond this is refused rather than read.
constexpr std::size_t kMaxDepth = 128;

// Judges each key as the parser meets it, so that a name given twice in one object is seen
// before the parsed value folds the two into one. In the outermost object the spellings of one
// setting count as one name.
class KeyRule {
 public:
  // An empty key.object marks a member of the outermost object. There each setting may appear once
  // under any of its spellings, and unknown names are refused.
  Status operator()(const JsonKey& key) {
    if (key.object.empty()) {
      const std::size_t setting = setting_index(key.name);
      if (setting == kWindowSettingCount) return refuse(unknown_key_error(key.name));
      if (seen_[setting]) return refuse(duplicate_key_error(key.name, setting));
      seen_[setting] = true;
      return {};
    }
    // Nested keys are refused only when marked repeated, and the message names only the outermost
    // step, a key or an array index. Two "state" keys inside windowEffects give: window settings:
    // "windowEffects": duplicate key "state".
    if (!key.repeated) return {};
    const JsonStep& outer = key.object.front();
    const auto* outer_key = std::get_if<std::string>(&outer);
    const std::string where = outer_key != nullptr
                                  ? quote_name(*outer_key)
                                  : "value " + std::to_string(std::get<std::size_t>(outer));
    return refuse(fail(std::string(kWhat) + where + ": duplicate key " + quote_name(key.name)));
  }

  // True when the read stopped on one of this rule's errors.
  bool refused() const { return refused_; }

 private:
  // Records that the failure came from this rule, so the caller returns its message without the
  // invalid-JSON label.
  Status refuse(Error error) {
    refused_ = true;
    return error;
  }

  // One flag per setting, indexed like kSettings.
  std::array<bool, kWindowSettingCount> seen_{};
  bool refused_ = false;
};

}  // namespace

// Both spans view the compile-time tables in kNames, which have static storage, so the spans stay
// valid for the whole run.
std::span<const std::string_view> window_setting_keys() { return kNames.keys; }

std::span<const std::string_view> accepted_window_setting_names() { return kNames.accepted; }

Result<WindowSettings> window_settings_from_json(const nlohmann::json& value) {
  WindowSettings settings;
  if (value.is_object()) {
    // A parsed object holds each name once, but two spellings of one setting still map to one
    // index, and seen catches that.
    std::array<bool, kWindowSettingCount> seen{};
    // nlohmann::json keeps object members sorted by name, so the later spelling in that order is
    // reported. With "user-agent" and "userAgent", the duplicate reported is "userAgent", since
    // '-' sorts before 'A'.
    for (const auto& [key, member_value] : value.items()) {
      const std::size_t setting = setting_index(key);
      if (setting == kWindowSettingCount) return unknown_key_error(key);
      if (seen[setting]) return duplicate_key_error(key, setting);
      seen[setting] = true;
      // Readers write into settings one member at a time, and the first failure ends the read,
      // quoting the key as written.
      if (auto s = kSettings[setting].read(member_value, settings); !s.ok()) {
        return fail(std::string(kWhat) + quote_name(key) + ": " + s.error().message);
      }
    }
    return settings;
  }
  if (value.is_array()) {
    // Values map to settings by position: fewer than 61 leave the later settings at their
    // defaults, and more are refused.
    if (value.size() > kWindowSettingCount) {
      return fail(std::string(kWhat) + "an array holds at most " +
                  std::to_string(kWindowSettingCount) + " values, found " +
                  std::to_string(value.size()));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto s = kSettings[i].read(value[i], settings); !s.ok()) {
        // Gives, for example: window settings: value 8 ("width"): expected a number, found a text.
        return fail(std::string(kWhat) + "value " + std::to_string(i) + " (" +
                    quote_name(kSettings[i].key) + "): " + s.error().message);
      }
    }
    return settings;
  }
  return fail(std::string(kWhat) + "expected a JSON object or array, found " +
              std::string(kind_of(value)));
}

Result<WindowSettings> read_window_settings(std::string_view json_text) {
  KeyRule rule;
  JsonReadOptions options;
  options.max_depth = kMaxDepth;
  // std::ref makes the reader call this very rule, so its seen flags persist from key to key and
  // refused() afterwards shows what it did.
  options.on_key = std::ref(rule);
  auto value = read_json(json_text, options);
  if (!value) {
    // The rule's errors already carry the "window settings: " prefix, so they are returned as they
    // are.
    if (rule.refused()) return value.error();
    return fail(std::string(kWhat) + "not valid JSON: " + value.error().message);
  }
  return window_settings_from_json(*value);
}

}  // namespace tarnwell
