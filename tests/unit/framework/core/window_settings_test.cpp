/*
 * Tests the window settings reader: the defaults of a plain WindowSettings, the tables of keys and
 * accepted names, reading JSON objects and positional arrays into fields, alternate spellings,
 * forgiving enumerations, nested forms and the wording of errors. The table kRows holds one
 * non-default JSON sample per setting, in the same order as window_setting_keys(), plus a setter
 * that writes the value that sample must read as. Helpers splice these samples into whole objects
 * or arrays, and tests compare what the reader returns with settings built by the setters. Tests
 * index keys and rows with the same number, so the rows must stay in key order.
 */
#include "framework/core/window_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnwell {
namespace {

using ::testing::HasSubstr;

// One row per setting, in key order: a non-default value as JSON and what it must read as.
struct SettingRow {
  // JSON text pasted verbatim after a key or into an array, so it must be valid JSON on its own
  // and must differ from the default (checked at 218).
  std::string sample;
  // A plain function pointer, so each row's lambda must be captureless to convert to it.
  void (*set)(WindowSettings&);
};

// Sized by kWindowSettingCount: more rows than settings fail to compile, while fewer would leave
// trailing rows value-initialised, with an empty sample and a null set.
const std::array<SettingRow, kWindowSettingCount> kRows = {{
    {R"("other")", [](WindowSettings& w) { w.label = "other"; }},
    {"false", [](WindowSettings& w) { w.create = false; }},
    {R"("https://example.com/x")",
     [](WindowSettings& w) {
       // An absolute address reads as a WebAddress that keeps both the original text and its
       // parsed parts; value() assumes this literal parses.
       w.url = WebAddress{"https://example.com/x", parse_url("https://example.com/x").value()};
     }},
    {R"("UA")", [](WindowSettings& w) { w.user_agent = "UA"; }},
    {"false", [](WindowSettings& w) { w.drag_drop_enabled = false; }},
    {"true", [](WindowSettings& w) { w.center = true; }},
    {"10", [](WindowSettings& w) { w.x = 10; }},
    {"20.5", [](WindowSettings& w) { w.y = 20.5; }},
    {"1024", [](WindowSettings& w) { w.width = 1024; }},
    {"768", [](WindowSettings& w) { w.height = 768; }},
    {"100", [](WindowSettings& w) { w.min_width = 100; }},
    {"200", [](WindowSettings& w) { w.min_height = 200; }},
    {"3000", [](WindowSettings& w) { w.max_width = 3000; }},
    {"2000", [](WindowSettings& w) { w.max_height = 2000; }},
    {R"({"width":5,"height":6})",
     [](WindowSettings& w) {
       // The object form of preventOverflow; the boolean form is checked at 336.
       w.prevent_overflow = PreventOverflowMargin{5, 6};
     }},
    {"false", [](WindowSettings& w) { w.resizable = false; }},
    {"false", [](WindowSettings& w) { w.maximizable = false; }},
    {"false", [](WindowSettings& w) { w.minimizable = false; }},
    {"false", [](WindowSettings& w) { w.closable = false; }},
    {R"("T")", [](WindowSettings& w) { w.title = "T"; }},
    {"true", [](WindowSettings& w) { w.fullscreen = true; }},
    {"false", [](WindowSettings& w) { w.focus = false; }},
    {"false", [](WindowSettings& w) { w.focusable = false; }},
    {"true", [](WindowSettings& w) { w.transparent = true; }},
    {"true", [](WindowSettings& w) { w.maximized = true; }},
    {"false", [](WindowSettings& w) { w.visible = false; }},
    {"false", [](WindowSettings& w) { w.decorations = false; }},
    {"true", [](WindowSettings& w) { w.always_on_bottom = true; }},
    {"true", [](WindowSettings& w) { w.always_on_top = true; }},
    {"true", [](WindowSettings& w) { w.visible_on_all_workspaces = true; }},
    {"true", [](WindowSettings& w) { w.content_protected = true; }},
    {"true", [](WindowSettings& w) { w.skip_taskbar = true; }},
    {R"("Cls")", [](WindowSettings& w) { w.window_classname = "Cls"; }},
    {R"("dark")", [](WindowSettings& w) { w.theme = Theme::kDark; }},
    {R"("overlay")", [](WindowSettings& w) { w.title_bar_style = TitleBarStyle::kOverlay; }},
    {R"({"x":1,"y":2})",
     [](WindowSettings& w) {
       // A position object needs both x and y; a missing y is refused in the error cases.
       w.traffic_light_position = LogicalPosition{1, 2};
     }},
    {"true", [](WindowSettings& w) { w.hidden_title = true; }},
    {"true", [](WindowSettings& w) { w.accept_first_mouse = true; }},
    {R"("tab")", [](WindowSettings& w) { w.tabbing_identifier = "tab"; }},
    {R"("--x")", [](WindowSettings& w) { w.additional_browser_args = "--x"; }},
    {"false", [](WindowSettings& w) { w.shadow = false; }},
    {R"({"effects":["mica"],"state":"active","radius":4,"color":[1,2,3]})",
     [](WindowSettings& w) {
       // The three-number color gains alpha 255, and the integer radius 4 compares equal to 4.0.
       w.window_effects = WindowEffects{{"mica"}, "active", 4.0, Color{1, 2, 3, 255}};
     }},
    {"true", [](WindowSettings& w) { w.incognito = true; }},
    {R"("p")", [](WindowSettings& w) { w.parent = "p"; }},
    {R"("http://proxy.local:8080")",
     [](WindowSettings& w) {
       // A proxy address with a port is parsed the same way as the start address.
       w.proxy_url =
           WebAddress{"http://proxy.local:8080", parse_url("http://proxy.local:8080").value()};
     }},
    {"true", [](WindowSettings& w) { w.zoom_hotkeys_enabled = true; }},
    {"true", [](WindowSettings& w) { w.browser_extensions_enabled = true; }},
    {"true", [](WindowSettings& w) { w.use_https_scheme = true; }},
    {"true", [](WindowSettings& w) { w.devtools = true; }},
    {"[1,2,3,4]", [](WindowSettings& w) { w.background_color = Color{1, 2, 3, 4}; }},
    {R"("suspend")",
     [](WindowSettings& w) {
       w.background_throttling = BackgroundThrottling::kSuspend;
     }},
    {"true", [](WindowSettings& w) { w.javascript_disabled = true; }},
    {"false", [](WindowSettings& w) { w.allow_link_preview = false; }},
    {"true", [](WindowSettings& w) { w.disable_input_accessory_view = true; }},
    {R"("/tmp/d")", [](WindowSettings& w) { w.data_directory = std::filesystem::path("/tmp/d"); }},
    {"[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]",
     [](WindowSettings& w) {
       // Exactly sixteen numbers; the error cases show a shorter list is refused with "16 bytes".
       w.data_store_identifier =
           std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
     }},
    {R"("fluentOverlay")",
     [](WindowSettings& w) {
       // The value text is matched with its exact case; "fluentoverlay" is refused among the error
       // cases.
       w.scroll_bar_style = ScrollBarStyle::kFluentOverlay;
     }},
    {R"("a")", [](WindowSettings& w) { w.activity_name = "a"; }},
    {R"("b")", [](WindowSettings& w) { w.created_by_activity_name = "b"; }},
    {R"("c")", [](WindowSettings& w) { w.requested_by_scene_identifier = "c"; }},
    {"false", [](WindowSettings& w) { w.general_autofill_enabled = false; }},
}};

// Every setting at its sample value.
WindowSettings expected_from_samples() {
  // Starts from defaults so that any field without a row keeps its default.
  WindowSettings w;
  // Each setter writes only its own field, as the test at 213 checks, so applying them in order
  // gives every sample at once.
  for (const SettingRow& row : kRows) row.set(w);
  return w;
}

// Builds an object from the first count keys with their samples; count must not exceed
// kRows.size(), since kRows[i] is indexed directly.
std::string object_of_samples(std::size_t count) {
  std::string text = "{";
  for (std::size_t i = 0; i < count; ++i) {
    // Each key goes through nlohmann::json dump so it comes out quoted and escaped; a comma goes
    // before every entry but the first, e.g. count 2 gives {"label":"other","create":false}.
    text += (i ? "," : "") + nlohmann::json(std::string(window_setting_keys()[i])).dump() + ":" +
            kRows[i].sample;
  }
  return text + "}";
}

// Builds the positional form; i % kRows.size() wraps, so count 62 repeats the label sample as the
// 62nd value, which the over-long test at 426 relies on.
std::string array_of_samples(std::size_t count) {
  std::string text = "[";
  // A comma goes before every element but the first.
  for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + kRows[i % kRows.size()].sample;
  return text + "]";
}

// Checks the defaults field by field, then sorts every boolean into default-on or default-off.
TEST(WindowSettingsDefaults, FollowTheTable) {
  const WindowSettings w;
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  // The default start page is the app path "index.html", not a web address.
  EXPECT_EQ(w.url, WindowUrl(AppPath{"index.html"}));
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  EXPECT_FALSE(w.center);
  // Size limits are optional and unset by default.
  EXPECT_FALSE(w.min_width.has_value());
  EXPECT_EQ(w.title, kDefaultWindowTitle);
  EXPECT_EQ(w.title_bar_style, TitleBarStyle::kVisible);
  EXPECT_EQ(w.scroll_bar_style, ScrollBarStyle::kDefault);
  // The booleans that are on unless switched off; every other boolean is off.
  const std::vector<bool> on = {w.create,
                                w.drag_drop_enabled,
                                w.resizable,
                                w.maximizable,
                                w.minimizable,
                                w.closable,
                                w.focus,
                                w.focusable,
                                w.visible,
                                w.decorations,
                                w.shadow,
                                w.allow_link_preview,
                                w.general_autofill_enabled};
  // Only these thirteen booleans default to true.
  for (bool b : on) EXPECT_TRUE(b);
  const std::vector<bool> off = {w.center,
                                 w.fullscreen,
                                 w.transparent,
                                 w.maximized,
                                 w.always_on_bottom,
                                 w.always_on_top,
                                 w.visible_on_all_workspaces,
                                 w.content_protected,
                                 w.skip_taskbar,
                                 w.hidden_title,
                                 w.accept_first_mouse,
                                 w.incognito,
                                 w.zoom_hotkeys_enabled,
                                 w.browser_extensions_enabled,
                                 w.use_https_scheme,
                                 w.javascript_disabled,
                                 w.disable_input_accessory_view};
  for (bool b : off) EXPECT_FALSE(b);
}

// Pins the key count, the ends of the key table and index 34, which must match row 34 of kRows
// (the titleBarStyle sample).
TEST(WindowSettingsNames, SixtyOneKeysAndNinetySevenDistinctNames) {
  EXPECT_EQ(window_setting_keys().size(), 61u);
  EXPECT_EQ(window_setting_keys().front(), "label");
  EXPECT_EQ(window_setting_keys()[34], "titleBarStyle");
  EXPECT_EQ(window_setting_keys().back(), "generalAutofillEnabled");
  const auto names = accepted_window_setting_names();
  EXPECT_EQ(names.size(), 97u);
  // A set drops repeats, so getting 97 again proves no accepted name appears twice.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 97u);
}

TEST(WindowSettingsReader, OnlyLabelGivesEveryOtherDefault) {
  auto read = read_window_settings(R"({"label":"main"})");
  ASSERT_TRUE(read.ok()) << read.error().message;
  // Comparing with a default WindowSettings shows "main" is itself the default label.
  EXPECT_EQ(read.value(), WindowSettings{});
  EXPECT_TRUE(read->create);
  EXPECT_EQ(read->width, 800);
  EXPECT_EQ(read->url, WindowUrl(AppPath{"index.html"}));
  EXPECT_EQ(read->title, kDefaultWindowTitle);
}

TEST(WindowSettingsReader, EmptyObjectAndEmptyArrayGiveDefaults) {
  // Surrounding and inner whitespace is allowed.
  for (const char* text : {"{}", "[]", " { } "}) {
    auto read = read_window_settings(text);
    ASSERT_TRUE(read.ok()) << text << ": " << read.error().message;
    EXPECT_EQ(read.value(), WindowSettings{}) << text;
  }
}

// Reads one key at a time and expects exactly that row's setter to have changed the default.
TEST(WindowSettingsReader, EachKeyChangesItsOwnFieldAndNoOther) {
  const auto keys = window_setting_keys();
  for (std::size_t i = 0; i < kWindowSettingCount; ++i) {
    WindowSettings expected;
    kRows[i].set(expected);
    // Guards against a sample equal to the default, which would let a wrong or ignored read pass.
    ASSERT_NE(expected, WindowSettings{}) << keys[i] << ": the sample is the default";
    const std::string text =
        "{" + nlohmann::json(std::string(keys[i])).dump() + ":" + kRows[i].sample + "}";
    auto read = read_window_settings(text);
    ASSERT_TRUE(read.ok()) << text << ": " << read.error().message;
    EXPECT_EQ(read.value(), expected) << text;
  }
}

TEST(WindowSettingsReader, AllSettingsTogetherLandInTheirFields) {
  auto read = read_window_settings(object_of_samples(kWindowSettingCount));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value(), expected_from_samples());
}

// Reads every accepted name with its setting's sample and expects the same result as the canonical
// key.
TEST(WindowSettingsReader, EveryAcceptedNameReadsLikeItsKey) {
  const auto names = accepted_window_setting_names();
  const auto keys = window_setting_keys();
  std::size_t key = 0;
  for (std::string_view name : names) {
    // Names come grouped by setting, the key first.
    if (key + 1 < keys.size() && name == keys[key + 1]) ++key;
    const std::string by_name =
        "{" + nlohmann::json(std::string(name)).dump() + ":" + kRows[key].sample + "}";
    const std::string by_key =
        "{" + nlohmann::json(std::string(keys[key])).dump() + ":" + kRows[key].sample + "}";
    auto a = read_window_settings(by_name);
    auto b = read_window_settings(by_key);
    ASSERT_TRUE(a.ok()) << name << ": " << a.error().message;
    ASSERT_TRUE(b.ok()) << keys[key] << ": " << b.error().message;
    EXPECT_EQ(a.value(), b.value()) << name;
    // Catches a name that is accepted but silently ignored.
    EXPECT_NE(a.value(), WindowSettings{}) << name << " left the settings at their defaults";
  }
  // Proves the walk reached the last key, so the grouping covered every setting.
  EXPECT_EQ(key, keys.size() - 1);
}

TEST(WindowSettingsReader, ArrayFormIsKeyOrder) {
  auto from_array = read_window_settings(array_of_samples(kWindowSettingCount));
  ASSERT_TRUE(from_array.ok()) << from_array.error().message;
  EXPECT_EQ(from_array.value(), expected_from_samples());
}

TEST(WindowSettingsReader, ShortArrayLeavesTheRestAtDefaults) {
  // Nine values fill label through width; the null at position 3 leaves userAgent at its default,
  // and "page.html" has no scheme, so it reads as an app path.
  auto read =
      read_window_settings(R"(["second", false, "page.html", null, true, true, 1, 2, 640])");
  ASSERT_TRUE(read.ok()) << read.error().message;
  WindowSettings expected;
  expected.label = "second";
  expected.create = false;
  expected.url = AppPath{"page.html"};
  expected.center = true;
  expected.x = 1;
  expected.y = 2;
  expected.width = 640;
  EXPECT_EQ(read.value(), expected);
}

TEST(WindowSettingsReader, StartAddressIsParsedOrAnAppPath) {
  // A text with a scheme becomes a WebAddress holding the original text and its parsed scheme,
  // host and path.
  auto remote = read_window_settings(R"({"url":"https://tarnwell.io/"})");
  ASSERT_TRUE(remote.ok()) << remote.error().message;
  const auto* address = std::get_if<WebAddress>(&remote->url);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->text, "https://tarnwell.io/");
  EXPECT_EQ(address->parsed.scheme, "https");
  EXPECT_EQ(address->parsed.host, "tarnwell.io");
  EXPECT_EQ(address->parsed.path, "/");

  // Without a scheme, even a rooted path like "/abs.html" stays an app path.
  for (const char* path : {"index.html", "sub/page.html", "/abs.html"}) {
    auto local = read_window_settings(nlohmann::json{{"url", path}}.dump());
    ASSERT_TRUE(local.ok()) << local.error().message;
    EXPECT_EQ(local->url, WindowUrl(AppPath{path})) << path;
  }
}

// The whole text is compared without regard to case; anything else, including empty text, extra
// letters or a leading space, falls back to kVisible without an error, under both spellings of the
// key.
TEST(WindowSettingsReader, TitleBarStyleIgnoresCase) {
  const struct {
    const char* text;
    TitleBarStyle style;
  } cases[] = {
      {"overlay", TitleBarStyle::kOverlay},         {"OVERLAY", TitleBarStyle::kOverlay},
      {"oVeRlAy", TitleBarStyle::kOverlay},         {"Transparent", TitleBarStyle::kTransparent},
      {"TRANSPARENT", TitleBarStyle::kTransparent}, {"visible", TitleBarStyle::kVisible},
      {"overlays", TitleBarStyle::kVisible},        {"", TitleBarStyle::kVisible},
      {" overlay", TitleBarStyle::kVisible},
  };
  for (const auto& c : cases) {
    for (const char* key : {"titleBarStyle", "title-bar-style"}) {
      auto read = read_window_settings(nlohmann::json{{key, c.text}}.dump());
      ASSERT_TRUE(read.ok()) << c.text << ": " << read.error().message;
      EXPECT_EQ(read->title_bar_style, c.style) << key << " = " << c.text;
    }
  }
}

// Known names ignore case, any other text such as "dusk" reads as kLight, and null or an absent
// key leaves the theme unset.
TEST(WindowSettingsReader, ThemeIgnoresCase) {
  const struct {
    const char* json;
    std::optional<Theme> theme;
  } cases[] = {
      {R"({"theme":"dark"})", Theme::kDark},
      {R"({"theme":"DARK"})", Theme::kDark},
      {R"({"theme":"Dark"})", Theme::kDark},
      {R"({"theme":"light"})", Theme::kLight},
      {R"({"theme":"dusk"})", Theme::kLight},
      {R"({"theme":null})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_window_settings(c.json);
    ASSERT_TRUE(read.ok()) << c.json << ": " << read.error().message;
    EXPECT_EQ(read->theme, c.theme) << c.json;
  }
}

TEST(WindowSettingsReader, NestedValuesReadTheirForms) {
  auto flag = read_window_settings(
      R"({"preventOverflow":true,"backgroundColor":{"red":9,"green":8,"blue":7}})");
  ASSERT_TRUE(flag.ok()) << flag.error().message;
  // preventOverflow also takes a bare boolean, and a color object with red, green and blue gets
  // alpha 255.
  EXPECT_EQ(flag->prevent_overflow, PreventOverflow(true));
  EXPECT_EQ(flag->background_color, (Color{9, 8, 7, 255}));

  auto effects = read_window_settings(R"({"windowEffects":{"effects":[]}})");
  ASSERT_TRUE(effects.ok()) << effects.error().message;
  // An empty effects list with no other keys equals default effects.
  EXPECT_EQ(effects->window_effects, WindowEffects{});

  // For these optional settings null means the same as leaving the key out, whereas a null title
  // is refused in the error cases.
  auto nulls = read_window_settings(R"({"x":null,"devtools":null,"proxyUrl":null})");
  ASSERT_TRUE(nulls.ok()) << nulls.error().message;
  EXPECT_EQ(nulls.value(), WindowSettings{});
}

// An input that must fail, paired with fragments its message must contain.
struct ErrorCase {
  const char* json;
  std::vector<std::string> mentions;  // texts the error must hold
};

TEST(WindowSettingsReader, RefusesWithAnErrorNamingTheKey) {
  // Duplicates are caught across spellings and inside nested objects, unknown keys must match a
  // listed spelling exactly, type errors name the key and the JSON kind found, and array-form
  // errors give the position and its key.
  const ErrorCase cases[] = {
      // Duplicates, in one spelling or two.
      {R"({"minWidth":800,"min-width":800})", {"duplicate", "\"min-width\"", "\"minWidth\""}},
      {R"({"min-width":1,"minWidth":2})", {"duplicate", "\"minWidth\""}},
      {R"({"label":"a","label":"b"})", {"duplicate", "\"label\""}},
      {R"({"disableInputAccessoryView":true,"disable_input_accessory_view":true})",
       {"duplicate", "\"disable_input_accessory_view\""}},
      {R"({"disable-input-accessory-view":true,"disable_input_accessory_view":false})",
       {"duplicate"}},
      {R"({"windowEffects":{"radius":1,"radius":2}})",
       {"duplicate", "\"radius\"", "\"windowEffects\""}},
      {R"([null,true,"i",null,true,true,null,null,1,1,null,null,null,null,{"width":1,"width":1}])",
       {"duplicate", "\"width\"", "value 14"}},
      // Unknown keys: exact case, and no other spellings than the listed ones.
      {R"({"Label":"main"})",
       {"unknown key \"Label\"", "label, create, url, userAgent, user-agent"}},
      {R"({"min_width":1})", {"unknown key \"min_width\"", "general-autofill-enabled"}},
      {R"({"windowclassname":"x"})", {"unknown key \"windowclassname\""}},
      {R"({"window-classname":"x"})", {"unknown key \"window-classname\""}},
      {R"({"label":"main","bogus\u0001":1})", {"unknown key \"bogus\\u0001\""}},
      // Types.
      {R"({"width":"800"})", {"\"width\"", "expected a number, found a text"}},
      {R"({"create":1})", {"\"create\"", "expected a boolean, found a number"}},
      {R"({"title":null})", {"\"title\"", "found null"}},
      {R"({"url":5})", {"\"url\"", "expected a text"}},
      {R"({"user-agent":["x"]})", {"\"user-agent\"", "found an array"}},
      {R"({"titleBarStyle":1})", {"\"titleBarStyle\"", "expected a text"}},
      {R"({"theme":true})", {"\"theme\"", "expected a text"}},
      {R"({"backgroundColor":[1,2]})", {"\"backgroundColor\"", "3 or 4"}},
      {R"({"backgroundColor":[256,0,0]})", {"\"backgroundColor\"", "0 to 255"}},
      {R"({"backgroundColor":[-1,0,0]})", {"\"backgroundColor\"", "0 to 255"}},
      {R"({"backgroundColor":[1.5,0,0]})", {"\"backgroundColor\"", "0 to 255"}},
      {R"({"backgroundColor":{"red":1,"green":2}})",
       {"\"backgroundColor\"", "missing key \"blue\""}},
      {R"({"dataStoreIdentifier":[1,2,3]})", {"\"dataStoreIdentifier\"", "16 bytes"}},
      {R"({"backgroundThrottling":"Suspend"})", {"\"backgroundThrottling\"", "\"Suspend\""}},
      {R"({"scrollBarStyle":"fluentoverlay"})", {"\"scrollBarStyle\"", "\"fluentoverlay\""}},
      {R"({"proxyUrl":"proxy.local"})", {"\"proxyUrl\"", "not an absolute URL"}},
      {R"({"trafficLightPosition":{"x":1}})", {"\"trafficLightPosition\"", "missing key \"y\""}},
      {R"({"preventOverflow":{"width":1,"height":2,"depth":3}})",
       {"\"preventOverflow\"", "unknown key \"depth\""}},
      {R"({"preventOverflow":"yes"})", {"\"preventOverflow\"", "expected a boolean or an object"}},
      {R"({"windowEffects":{"effects":[1]}})", {"\"windowEffects\"", "\"effects\"", "element 0"}},
      {R"({"windowEffects":{"radius":"4"}})", {"\"windowEffects\"", "\"radius\""}},
      // Array form.
      {R"(["main","yes"])", {"value 1 (\"create\")", "expected a boolean"}},
      // Not settings at all.
      {R"("main")", {"expected a JSON object or array, found a text"}},
      {"null", {"found null"}},
      {"", {"not valid JSON"}},
      {R"({"label":"main")", {"not valid JSON"}},
      {R"({"label":"main"} x)", {"not valid JSON"}},
  };
  // Every failure message starts with "window settings: " and must contain every listed fragment.
  for (const auto& c : cases) {
    auto read = read_window_settings(c.json);
    ASSERT_FALSE(read.ok()) << c.json;
    EXPECT_THAT(read.error().message, HasSubstr("window settings: ")) << c.json;
    for (const auto& text : c.mentions) {
      EXPECT_THAT(read.error().message, HasSubstr(text)) << c.json;
    }
  }
}

TEST(WindowSettingsReader, UnknownKeyErrorListsEveryAcceptedName) {
  // An unknown key's message must list every accepted name, not only the canonical keys.
  auto read = read_window_settings(R"({"colour":1})");
  ASSERT_FALSE(read.ok());
  for (std::string_view name : accepted_window_setting_names()) {
    EXPECT_THAT(read.error().message, HasSubstr(std::string(name)));
  }
}

TEST(WindowSettingsReader, ArrayLongerThanTheSettingsIsRefused) {
  // 62 values against 61 settings; the message gives both the limit and the count found.
  auto read = read_window_settings(array_of_samples(kWindowSettingCount + 1));
  ASSERT_FALSE(read.ok());
  EXPECT_THAT(read.error().message, HasSubstr("at most 61 values, found 62"));
}

TEST(WindowSettingsReader, DeepNestingIsRefusedNotOverflowed) {
  // 100000 nested brackets inside one value must be refused with a nesting error, not read by deep
  // recursion.
  const std::string deep =
      R"({"windowEffects":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto read = read_window_settings(deep);
  ASSERT_FALSE(read.ok());
  EXPECT_THAT(read.error().message, HasSubstr("nested too deeply"));
}

// window_settings_from_json takes already-parsed JSON, where both spellings of one setting can
// appear as separate keys and must still be refused as a duplicate.
TEST(WindowSettingsFromJson, SeesTwoSpellingsOfOneSetting) {
  auto both = window_settings_from_json(nlohmann::json{{"minWidth", 1}, {"min-width", 2}});
  ASSERT_FALSE(both.ok());
  EXPECT_THAT(both.error().message, HasSubstr("duplicate"));

  // Distinct settings in parsed JSON read normally.
  auto fine = window_settings_from_json(nlohmann::json{{"minWidth", 640}, {"title", "T"}});
  ASSERT_TRUE(fine.ok()) << fine.error().message;
  EXPECT_EQ(fine->min_width, 640);
  EXPECT_EQ(fine->title, "T");
}

}  // namespace
}  // namespace tarnwell
