/*
 * Builds an app on the fake platform, with or without the updater plugin, and checks how
 * updater_from_settings gathers a client from it. The endpoints and pubkey come from the plugin's
 * configuration section, the name and version from the package details, and the process's own
 * arguments from the platform. Without the plugin registered, it fails with a fixed message.
 */
#include "plugins/updater/app_updater.h"

#include <gtest/gtest.h>

#include "framework/core/package_details.h"
#include "plugins/updater/updater_plugin.h"
#include "tests/support/fake_platform.h"

namespace tarnwell::updater {
namespace {

AppHandle app_with(bool with_plugin) {
  Builder builder(
      std::make_unique<testing::FakePlatform>(std::make_shared<testing::FakePlatform::State>()));
  ApplicationContext context;
  context.package_details = make_package_details("Tarnwell", *parse_semver("0.1.0"));
  if (with_plugin) {
    builder.plugin(std::make_unique<UpdaterPlugin>());
    // The configuration section is added only together with the plugin, so the false case has
    // neither.
    context.configuration.plugins.emplace(
        "updater", nlohmann::json{{"endpoints", {"https://tarnwell.io/downloads/app/latest.json"}},
                                  {"pubkey", "a2V5"}});
  }
  auto app = builder.build(std::move(context));
  // EXPECT is used rather than ASSERT because gtest's fatal assertions work only in functions
  // returning void.
  EXPECT_TRUE(app.ok()) << app.error().message;
  return app->handle();
}

TEST(UpdaterFromApplication, TakesThePluginsSettingsThePackageAndTheArguments) {
  auto client = updater_from_settings(app_with(true));
  ASSERT_TRUE(client.ok()) << client.error().message;
  ASSERT_EQ(client->endpoints.size(), 1u);
  EXPECT_EQ(client->endpoints[0].href(), "https://tarnwell.io/downloads/app/latest.json");
  // The pubkey is kept exactly as the configured text.
  EXPECT_EQ(client->pubkey, "a2V5");
  EXPECT_EQ(client->app_name, "Tarnwell");
  EXPECT_EQ(client->current_version.to_string(), "0.1.0");
  // The fake platform runs from /opt/tarnwell/tarnwell with the one argument --flag.
  EXPECT_EQ(client->own_arguments, (std::vector<std::string>{"/opt/tarnwell/tarnwell", "--flag"}));
  ASSERT_TRUE(client->before_exit);
  client->before_exit();  // the framework's clean-up, safe with no windows or trays
}

TEST(UpdaterFromApplication, NeedsTheUpdaterPlugin) {
  auto client = updater_from_settings(app_with(false));
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(client.error().message, "the updater plugin is not registered");
}

}  // namespace
}  // namespace tarnwell::updater
