// The window spec carries each window setting that the platform layer acts on into its own field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app/app.h"
#include "tests/support/fake_platform.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;

// One row per setting the spec carries: a non-default value and the spec field it must reach.
struct SpecRow {
  // `name` labels a failing row; `set` writes one non-default setting, and `expect` writes the
  // matching value into a copy of the default spec.
  const char* name;
  void (*set)(WindowSettings&);
  void (*expect)(platform::WindowSpec&);
};

const SpecRow kRows[] = {
    {"label", [](WindowSettings& w) { w.label = "other"; },
     [](platform::WindowSpec& s) { s.label = "other"; }},
    {"title", [](WindowSettings& w) { w.title = "T"; },
     [](platform::WindowSpec& s) { s.title = "T"; }},
    {"width", [](WindowSettings& w) { w.width = 1024; },
     [](platform::WindowSpec& s) { s.width = 1024; }},
    {"height", [](WindowSettings& w) { w.height = 768; },
     [](platform::WindowSpec& s) { s.height = 768; }},
    {"x", [](WindowSettings& w) { w.x = 10; }, [](platform::WindowSpec& s) { s.x = 10; }},
    {"y", [](WindowSettings& w) { w.y = 20; }, [](platform::WindowSpec& s) { s.y = 20; }},
    {"min_width", [](WindowSettings& w) { w.min_width = 100; },
     [](platform::WindowSpec& s) { s.min_width = 100; }},
    {"min_height", [](WindowSettings& w) { w.min_height = 200; },
     [](platform::WindowSpec& s) { s.min_height = 200; }},
    {"max_width", [](WindowSettings& w) { w.max_width = 3000; },
     [](platform::WindowSpec& s) { s.max_width = 3000; }},
    {"max_height", [](WindowSettings& w) { w.max_height = 2000; },
     [](platform::WindowSpec& s) { s.max_height = 2000; }},
    {"center", [](WindowSettings& w) { w.center = true; },
     [](platform::WindowSpec& s) { s.center = true; }},
    {"visible", [](WindowSettings& w) { w.visible = false; },
     [](platform::WindowSpec& s) { s.visible = false; }},
    {"resizable", [](WindowSettings& w) { w.resizable = false; },
     [](platform::WindowSpec& s) { s.resizable = false; }},
    {"decorations", [](WindowSettings& w) { w.decorations = false; },
     [](platform::WindowSpec& s) { s.decorations = false; }},
    {"maximized", [](WindowSettings& w) { w.maximized = true; },
     [](platform::WindowSpec& s) { s.maximized = true; }},
    {"fullscreen", [](WindowSettings& w) { w.fullscreen = true; },
     [](platform::WindowSpec& s) { s.fullscreen = true; }},
    {"focus", [](WindowSettings& w) { w.focus = false; },
     [](platform::WindowSpec& s) { s.focus = false; }},
    {"always_on_top", [](WindowSettings& w) { w.always_on_top = true; },
     [](platform::WindowSpec& s) { s.always_on_top = true; }},
    {"skip_taskbar", [](WindowSettings& w) { w.skip_taskbar = true; },
     [](platform::WindowSpec& s) { s.skip_taskbar = true; }},
    {"user_agent", [](WindowSettings& w) { w.user_agent = "UA"; },
     [](platform::WindowSpec& s) { s.user_agent = "UA"; }},
    {"devtools", [](WindowSettings& w) { w.devtools = true; },
     [](platform::WindowSpec& s) { s.devtools = true; }},
    {"data_directory", [](WindowSettings& w) { w.data_directory = "/tmp/d"; },
     [](platform::WindowSpec& s) { s.profile_folder = "/tmp/d"; }},
    {"url (web address)",
     [](WindowSettings& w) {
       // A `WebAddress` carries both its text and its parsed form; `value()` assumes this literal
       // parses.
       w.url = WebAddress{"https://example.com/x", parse_url("https://example.com/x").value()};
     },
     [](platform::WindowSpec& s) { s.start_url = "https://example.com/x"; }},
    {"url (app path)", [](WindowSettings& w) { w.url = AppPath{"/sub/page.html"}; },
     [](platform::WindowSpec& s) { s.start_url = "tarnwell://localhost/sub/page.html"; }},
};

// The identifier is set because the expected default profile folder ends with it.
class WindowSpecFrom : public ::testing::Test {
 protected:
  WindowSpecFrom() { context_.configuration.identifier = "io.tarnwell.app"; }

  platform::WindowSpec spec_of(const WindowSettings& settings) const {
    // Every test converts settings against the same context and fake platform, so only the
    // settings differ between calls.
    return window_spec_from(settings, context_, platform_);
  }

  ApplicationContext context_;
  FakePlatform platform_{std::make_shared<FakePlatform::State>()};
};

// With default settings, the spec gets label "main", the default title, a profile folder named by
// the identifier, and the app scheme's index page as start URL; every other field keeps the
// WindowSpec default.
TEST_F(WindowSpecFrom, DefaultSettingsGiveTheSpecsDefaults) {
  platform::WindowSpec expected;
  expected.label = "main";
  expected.title = std::string(kDefaultWindowTitle);
  expected.profile_folder = "/home/test/.local/share/io.tarnwell.app";
  expected.start_url = "tarnwell://localhost/index.html";
  EXPECT_EQ(spec_of(WindowSettings{}), expected);
}

// Each row starts from fresh settings and changes exactly one of them, and the whole spec is
// compared, so a setting that also changes some other field fails its row.
TEST_F(WindowSpecFrom, EachSettingChangesItsOwnFieldAndNoOther) {
  const platform::WindowSpec defaults = spec_of(WindowSettings{});
  for (const SpecRow& row : kRows) {
    WindowSettings settings;
    row.set(settings);
    platform::WindowSpec expected = defaults;
    row.expect(expected);
    // A sample that equals the default would make the row prove nothing, so that is stopped first.
    ASSERT_NE(expected, defaults) << row.name << ": the sample is the default";
    EXPECT_EQ(spec_of(settings), expected) << row.name;
  }
}

TEST_F(WindowSpecFrom, CarriesTheDefaultWindowIcon) {
  // Static storage keeps the pixel bytes valid for as long as the context's image may point at
  // them.
  static constexpr std::uint8_t kPixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
  context_.default_window_icon = RgbaImage{kPixels, 2, 1};
  const platform::WindowSpec spec = spec_of(WindowSettings{});
  // Two by one pixels at 4 bytes each makes 8 bytes, copied into the spec's own vector.
  EXPECT_EQ(spec.icon_rgba, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(spec.icon_width, 2u);
  EXPECT_EQ(spec.icon_height, 1u);
}

}  // namespace
}  // namespace tarnwell
