/*
 * Checks updater_from_settings, which turns UpdaterSources (settings, product name, version, the
 * program's arguments, its executable path and an optional pre-exit cleanup) into an updater
 * client or an error. Each test starts from the valid inputs that sources() returns and changes
 * one thing. The tests pin which fields are copied, the defaults when the Windows section is
 * absent, and the order in which failures are checked, shown by the endpoints error winning over a
 * failing executable.
 */
#include <gtest/gtest.h>

#include "plugins/updater/update.h"

namespace tarnwell::updater {
namespace {

// Baseline inputs that build a client; the executable path has a parent directory, which the
// extract path depends on.
UpdaterSources sources() {
  UpdaterSources s;
  s.settings.endpoints = {*parse_url("https://tarnwell.io/downloads/app/latest.json")};
  s.settings.pubkey = "key";
  s.product_name = "Tarnwell";
  s.version = *parse_semver("0.1.0");
  s.arguments = {"/opt/tarnwell/tarnwell", "--minimized"};
  s.executable = std::filesystem::path("/opt/tarnwell/tarnwell");
  return s;
}

TEST(UpdaterFromSettings, FillsTheClientFromSettingsAndPackage) {
  UpdaterSources s = sources();
  int cleanups = 0;
  s.pre_exit_cleanup = [&cleanups] { ++cleanups; };
  s.settings.dangerous_accept_invalid_hostnames = true;
  s.settings.windows = WindowsUpdaterSettings{WindowsInstallMode::BasicUi, {"/D=C:\\x"}};
  // pre_exit_cleanup and the Windows section are set beyond the baseline so the test can see them
  // carried into the client.
  auto client = updater_from_settings(s);
  ASSERT_TRUE(client.ok()) << client.error().message;
  EXPECT_EQ(client->endpoints, s.settings.endpoints);
  EXPECT_EQ(client->pubkey, "key");
  EXPECT_EQ(client->current_version.to_string(), "0.1.0");
  EXPECT_EQ(client->app_name, "Tarnwell");
  // installer_kind comes from read_bundle_kind(), not from the sources, so the test compares it
  // with that call.
  EXPECT_EQ(client->installer_kind, read_bundle_kind());
  // Only the hostnames flag is set among the request options; the rest must stay at their empty or
  // false defaults.
  EXPECT_TRUE(client->request.headers.empty());
  EXPECT_FALSE(client->request.timeout.has_value());
  EXPECT_FALSE(client->request.proxy.has_value());
  EXPECT_FALSE(client->request.no_proxy);
  EXPECT_FALSE(client->request.dangerous_accept_invalid_certs);
  EXPECT_TRUE(client->request.dangerous_accept_invalid_hostnames);
  EXPECT_EQ(client->install_mode, WindowsInstallMode::BasicUi);
  EXPECT_EQ(client->installer_args, std::vector<std::string>{"/D=C:\\x"});
  EXPECT_EQ(client->own_arguments, s.arguments);
  ASSERT_TRUE(client->before_exit);
  // before_exit wraps the cleanup: one call runs it exactly once.
  client->before_exit();
  EXPECT_EQ(cleanups, 1);
}

TEST(UpdaterFromSettings, WithoutAWindowsSectionInstallsPassivelyWithoutExtraArguments) {
  UpdaterSources s = sources();
  s.arguments.clear();
  auto client = updater_from_settings(s);
  ASSERT_TRUE(client.ok());
  // Without a Windows section the client installs passively with no installer arguments, and
  // cleared program arguments stay empty.
  EXPECT_EQ(client->install_mode, WindowsInstallMode::Passive);
  EXPECT_TRUE(client->installer_args.empty());
  EXPECT_TRUE(client->own_arguments.empty());
}

TEST(UpdaterFromSettings, FailsWithItsTexts) {
  UpdaterSources no_endpoints = sources();
  no_endpoints.settings.endpoints.clear();
  // Would fail with its own text if the executable were checked first; getting the endpoints
  // message shows endpoints are checked before it.
  no_endpoints.executable = fail("checked after the endpoints");
  EXPECT_EQ(updater_from_settings(no_endpoints).error().message,
            "Updater does not have any endpoints set.");

  UpdaterSources no_executable = sources();
  no_executable.executable = fail("No such file or directory");
  // A failure to locate the executable is passed on with its own message unchanged.
  EXPECT_EQ(updater_from_settings(no_executable).error().message, "No such file or directory");

  UpdaterSources no_parent = sources();
  // A bare file name has an empty parent path, so no extract directory can be derived from it.
  no_parent.executable = std::filesystem::path("tarnwell");
  EXPECT_EQ(updater_from_settings(no_parent).error().message,
            "Failed to determine updater package extract path.");
}

}  // namespace
}  // namespace tarnwell::updater
