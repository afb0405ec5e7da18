#include "framework/core/app_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/package_details.h"

namespace tarnwell {
namespace {

TEST(PackageDetails, CarriesNameVersionAndTheFixedTexts) {
  auto version = parse_semver("0.1.0");
  ASSERT_TRUE(version.ok());
  const PackageDetails details = make_package_details("Tarnwell", version.value());
  EXPECT_EQ(details.name, "Tarnwell");
  EXPECT_EQ(details.version.to_string(), "0.1.0");
  EXPECT_EQ(details.authors, "Tarnwell");
  EXPECT_EQ(details.package_name, "tarnwell-app");
  // 61 bytes in UTF-8: the em dash is three of them.
  EXPECT_EQ(details.description.size(), 61u);
  EXPECT_EQ(details.description,
            "Tarnwell desktop \xE2\x80\x94 the Tarnwell platform in a native window");
}

TEST(ResponseHeaders, NamesInFieldOrderAndOnlyConfiguredOnesAdded) {
  const auto names = response_header_names();
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(names[0], "Access-Control-Allow-Credentials");
  EXPECT_EQ(names[8], "Permission-Policy");
  EXPECT_EQ(names[11], "X-Content-Type-Options");

  EXPECT_TRUE(configured_headers(ResponseHeaders{}).empty());

  ResponseHeaders headers;
  headers.x_content_type_options = "nosniff";
  headers.access_control_max_age = "600";
  headers.custom_header = "1";
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"Access-Control-Max-Age", "600"},
      {"X-Content-Type-Options", "nosniff"},
      {names[12], "1"},
  };
  EXPECT_EQ(configured_headers(headers), expected);
}

TEST(AppConfiguration, NeutralValuesOfTheFramework) {
  const AppConfiguration config;
  EXPECT_TRUE(config.app.windows.empty());
  EXPECT_FALSE(config.app.tray_icon.has_value());
  EXPECT_FALSE(config.app.security.csp.has_value());
  EXPECT_EQ(config.app.security.pattern, "brownfield");
  EXPECT_FALSE(config.app.security.freeze_prototype);
  EXPECT_EQ(config.app.security.dangerous_disable_asset_csp_modification,
            DisabledCspModifications(false));
  EXPECT_TRUE(config.plugins.empty());

  const BundleSettings& bundle = config.bundle;
  EXPECT_NE(bundle.windows.webview_install_mode.kind, WebViewInstallMode::Kind::kFixedRuntime);
  EXPECT_TRUE(bundle.windows.webview_install_mode.silent);
  EXPECT_EQ(bundle.ios.minimum_system_version, "14.0");
  EXPECT_EQ(bundle.macos.minimum_system_version, "10.13");
  EXPECT_EQ(bundle.macos.dmg.window_width, 660u);
  EXPECT_EQ(bundle.macos.dmg.window_height, 400u);
  EXPECT_EQ(bundle.macos.dmg.app_position, (DmgPosition{180, 170}));
  EXPECT_EQ(bundle.macos.dmg.application_folder_position, (DmgPosition{480, 170}));
  EXPECT_EQ(bundle.linux_bundle.rpm.release, "1");
  EXPECT_EQ(bundle.android.min_sdk_version, 24u);
}

}  // namespace
}  // namespace tarnwell
