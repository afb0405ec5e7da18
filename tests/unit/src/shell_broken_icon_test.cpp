// setup_app with a tray icon that cannot be decoded: the start-up fails and no icon is made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/app/app.h"
#include "framework/core/panic.h"
#include "src/shell.h"
#include "tests/support/fake_platform.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// In this test binary tray_icon_png returns a PNG cut short inside its header, so decoding the
// tray icon in setup_app fails; one "main" window is configured so the window is made before that
// step.
TEST(SetupApp, AnIconThatCannotBeDecodedFailsTheStartWithoutATray) {
  auto platform = std::make_shared<FakePlatform::State>();
  Builder builder(std::make_unique<FakePlatform>(platform));
  builder.setup(shell::setup_app);
  ApplicationContext context;
  WindowSettings main;
  main.label = "main";
  context.configuration.app.windows.push_back(main);
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok());
  AppHandle handle = app->handle();
  try {
    // run must not return: the failed setup surfaces as a Panic, whose text is checked.
    app->run(nullptr);
    FAIL() << "run returned";
  } catch (const Panic& p) {
    EXPECT_THAT(p.what(), StartsWith("Failed to setup app: error encountered during setup hook: "));
    // The decoder's error is included in the panic text, so "PNG" appears somewhere after the
    // fixed prefix.
    EXPECT_THAT(p.what(), HasSubstr("PNG"));
  }
  // The failure leaves the window, but no tray, menu listener or resource is registered.
  EXPECT_EQ(platform->windows.size(), 1u);  // made before the setup step
  EXPECT_TRUE(platform->trays.empty());
  EXPECT_TRUE(handle.state().menu_listeners().empty());
  EXPECT_EQ(handle.state().resources().size(), 0u);
}

// Builds and runs the failing start from scratch; no windows are configured, and the tray icon
// still fails to decode.
void run_app_with_setup_app() {
  auto platform = std::make_shared<FakePlatform::State>();
  Builder builder(std::make_unique<FakePlatform>(platform));
  builder.setup(shell::setup_app);
  auto app = builder.build(ApplicationContext{});
  if (app.ok()) app->run(nullptr);
}

TEST(SetupApp, TheFailedStartEndsTheProcessWith101) {
  // The death test runs the failing start in a child process on the main-thread runner and
  // requires exit code 101 with the setup-failure prefix on its error output.
  EXPECT_EXIT(run_main_thread(run_app_with_setup_app), ::testing::ExitedWithCode(101),
              "Failed to setup app: error encountered during setup hook: ");
}

}  // namespace
}  // namespace tarnwell
