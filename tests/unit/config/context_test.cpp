// The application context built into the program.
#include "config/context.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell {
namespace {

// Each test builds its own context from the embedded asset table, so no state passes between
// tests, and a change to the built-in configuration has to be matched here.
TEST(ApplicationContext, HoldsTheBuiltInConfiguration) {
  ApplicationContext context = config::build_application_context(config::embedded_asset_table());
  const AppConfiguration& configuration = context.configuration;
  EXPECT_EQ(configuration.product_name, "Tarnwell");
  EXPECT_EQ(configuration.version, "0.1.0");
  EXPECT_EQ(configuration.identifier, "io.tarnwell.app");
  // 15 is the character count of "io.tarnwell.app", so this agrees with the check above.
  EXPECT_EQ(configuration.identifier.size(), 15u);
  EXPECT_FALSE(configuration.app.tray_icon.has_value());
  EXPECT_FALSE(configuration.app.macos_private_api);
  EXPECT_TRUE(configuration.app.with_global_api);
  EXPECT_FALSE(configuration.app.enable_gtk_app_id);
  EXPECT_EQ(configuration.app.security.pattern, "brownfield");
  EXPECT_FALSE(configuration.app.security.csp.has_value());
  EXPECT_EQ(configuration.build.frontend_dist, std::filesystem::path("../dist"));
  EXPECT_EQ(
      configuration.bundle.icon,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_TRUE(configuration.bundle.active);
  // Only the fixed-runtime kind is ruled out; any other install mode passes.
  EXPECT_NE(configuration.bundle.windows.webview_install_mode.kind,
            WebViewInstallMode::Kind::kFixedRuntime);
}

TEST(ApplicationContext, HasExactlyTheMainWindow) {
  ApplicationContext context = config::build_application_context(config::embedded_asset_table());
  ASSERT_EQ(context.configuration.app.windows.size(), 1u);
  const WindowSettings& main = context.configuration.app.windows[0];
  WindowSettings expected;
  expected.label = "main";
  expected.title = "Tarnwell";
  expected.width = 1280;
  expected.height = 832;
  expected.min_width = 800;
  expected.min_height = 600;
  expected.center = true;
  // The URL is copied from the built window so that the struct comparison covers just the other
  // fields; the URL gets its own checks below.
  expected.url = main.url;
  // Everything but the seven configured settings keeps its default.
  EXPECT_EQ(main, expected);
  // get_if gives null unless the URL holds a WebAddress, and the ASSERT stops the test before the
  // dereferences below.
  const auto* address = std::get_if<WebAddress>(&main.url);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->text, "https://tarnwell.io/");
  EXPECT_EQ(address->parsed.scheme, "https");
  EXPECT_EQ(address->parsed.host, "tarnwell.io");
  EXPECT_EQ(address->parsed.path, "/");
}

TEST(ApplicationContext, CarriesTheUpdaterSectionAndPackageDetails) {
  ApplicationContext context = config::build_application_context(config::embedded_asset_table());
  const auto& plugins = context.configuration.plugins;
  ASSERT_EQ(plugins.size(), 1u);
  const nlohmann::json& updater = plugins.at("updater");
  // nlohmann::json keeps object keys sorted, so "endpoints" comes before "pubkey"; 14 is the
  // length of {"endpoints":[.
  EXPECT_EQ(updater.dump().substr(0, 14), "{\"endpoints\":[");  // sorted keys: endpoints first
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  EXPECT_EQ(updater["endpoints"][0], "https://tarnwell.io/downloads/app/latest.json");
  // 45 is the length of the endpoint URL above.
  EXPECT_EQ(updater["endpoints"][0].get<std::string>().size(), 45u);
  // Only the key's length is pinned, not its text.
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);

  const PackageDetails& details = context.package_details;
  EXPECT_EQ(details.name, "Tarnwell");
  EXPECT_EQ(details.version.to_string(), "0.1.0");
  EXPECT_EQ(details.authors, "Tarnwell");
  EXPECT_EQ(details.description,
            "Tarnwell desktop \xE2\x80\x94 the Tarnwell platform in a native window");
  EXPECT_EQ(details.package_name, "tarnwell-app");
}

TEST(ApplicationContext, CarriesIconsAuthorityAndAssets) {
  ApplicationContext context = config::build_application_context(config::embedded_asset_table());
  EXPECT_FALSE(context.application_icon.has_value());
  EXPECT_FALSE(context.configured_tray_icon.has_value());
  ASSERT_TRUE(context.default_window_icon.has_value());
  EXPECT_EQ(context.default_window_icon->width, 32u);
  EXPECT_EQ(context.default_window_icon->height, 32u);
  // 4096 is 32 × 32 × 4, four bytes for each pixel.
  EXPECT_EQ(context.default_window_icon->pixels.size(), 4096u);
  ASSERT_NE(context.access_authority, nullptr);
  ASSERT_NE(context.asset_provider, nullptr);
  // Assets are looked up by a path with a leading slash, and the page only has to contain "<html"
  // somewhere.
  auto page = context.asset_provider->get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(std::string(page->begin(), page->end()).find("<html"), std::string::npos);
}

// Order is fixed: index 0 is the global API bundle, and each later entry is a group script matched
// by name against names.
TEST(ApplicationContext, CarriesTheSixGlobalScriptsWithTheirByteLengths) {
  ApplicationContext context = config::build_application_context(config::embedded_asset_table());
  ASSERT_TRUE(context.global_scripts.has_value());
  const char* names[] = {"global API bundle", "autostart", "notification",
                         "process",           "shell",     "updater"};
  for (std::size_t i = 0; i < context.global_scripts->size(); ++i) {
    const page::GlobalApiScript& script = (*context.global_scripts)[i];
    EXPECT_EQ(script.name, names[i]);
    // The stored byte count must equal the text's size, and the text holds no NUL, so the two
    // cannot disagree.
    EXPECT_EQ(script.bytes, script.text.size()) << script.name;
    EXPECT_EQ(script.text.find('\0'), std::string_view::npos) << script.name;
  }
  const auto& scripts = *context.global_scripts;
  EXPECT_NE(scripts[0].text.find("window.__TARNWELL__ = __TARNWELL_BUNDLE__"), std::string::npos);
  for (std::size_t i = 1; i < scripts.size(); ++i) {
    // Each group script runs only when window.__TARNWELL__ exists and defines a property named
    // after its group on it.
    EXPECT_NE(scripts[i].text.find("if ('__TARNWELL__' in window) {"), std::string::npos);
    EXPECT_NE(scripts[i].text.find(std::string("Object.defineProperty(window.__TARNWELL__, '") +
                                   names[i] + "'"),
              std::string::npos)
        << names[i];
  }
}

// Building is deterministic: two builds compare equal in configuration, package details and
// default icon.
TEST(ApplicationContext, BuildingTwiceGivesEqualRecords) {
  ApplicationContext a = config::build_application_context(config::embedded_asset_table());
  ApplicationContext b = config::build_application_context(config::embedded_asset_table());
  EXPECT_EQ(a.configuration, b.configuration);
  EXPECT_EQ(a.package_details, b.package_details);
  EXPECT_EQ(a.default_window_icon, b.default_window_icon);
}

}  // namespace
}  // namespace tarnwell
