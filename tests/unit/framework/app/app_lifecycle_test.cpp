// The application's life on a fake platform: build, first ready event, window events, exit road.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/app/app.h"
#include "framework/core/panic.h"
#include "framework/page/global_api_scripts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell {
namespace {

using testing::context_with_main_window;
using ::testing::ElementsAre;
using testing::FakeNativeWindow;
using testing::FakePlatform;
using ::testing::HasSubstr;
using testing::ProcessExit;

// Records a named plugin's initialisation and every run event it receives into a shared log. The
// result returned from initialize is set at construction, so a test can make initialisation fail.
class RecordingPlugin final : public Plugin {
 public:
  RecordingPlugin(std::string name, std::vector<std::string>* log, Status init_result = {})
      : name_(std::move(name)), log_(log), init_result_(std::move(init_result)) {}
  std::string_view name() const override { return name_; }
  Status initialize(AppHandle&, const nlohmann::json* config) override {
    // The config's JSON dump is appended only when a section was passed, e.g. "init updater
    // {"pubkey":"k"}".
    log_->push_back("init " + name_ + (config ? " " + config->dump() : ""));
    return init_result_;
  }
  void on_event(AppHandle&, const RunEvent& event) override {
    static const char* names[] = {"ready", "exit-requested", "exit"};
    // The array is indexed by the integer value of event.kind, yielding the "ready",
    // "exit-requested" and "exit" strings the expected logs use.
    log_->push_back(name_ + " " + names[static_cast<int>(event.kind)]);
  }

 private:
  std::string name_;
  // Borrowed pointer; the log must outlive the plugin, which holds in every test because it
  // belongs to the Fixture or the test body.
  std::vector<std::string>* log_;
  Status init_result_;
};

struct Fixture {
  // The state is shared with the FakePlatform given to the builder, so a test can still inspect
  // windows and flags after the builder owns the platform.
  std::shared_ptr<FakePlatform::State> platform = std::make_shared<FakePlatform::State>();
  std::vector<std::string> log;
  // Members are initialised in declaration order, so platform must stay declared above builder,
  // which reads it.
  Builder builder{std::make_unique<FakePlatform>(platform)};

  // Runs the app to its end and gives the exit code.
  int run(ApplicationContext context = context_with_main_window()) {
    auto app = builder.build(std::move(context));
    EXPECT_TRUE(app.ok()) << app.error().message;
    // A finished run ends by throwing ProcessExit with the exit code; -1 marks a run that returned
    // instead.
    try {
      app->run([this](AppHandle&, const RunEvent& e) {
        // Only exit requests reach the log, tagged "callback", so their position relative to the
        // plugin's entries can be checked.
        if (e.kind == RunEvent::Kind::ExitRequested)
          log.push_back("callback exit-requested " + std::to_string(e.code));
      });
    } catch (const ProcessExit& exit) {
      return exit.code;
    }
    return -1;
  }
};

// Named "path" and supplying one page script, so the script test can see where plugin scripts land
// next to the global ones.
class PageScriptPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "path"; }
  Status initialize(AppHandle&, const nlohmann::json*) override { return {}; }
  std::vector<std::string> page_scripts() const override { return {"group script"}; }
};

// Keeps only the "main" window alive on a close request by hiding it and preventing the close;
// other labels close normally.
void hide_main_on_close(Window& window, const WindowEvent& event) {
  if (event.is_close_requested() && window.label() == "main") {
    (void)window.hide();
    event.prevent_close();
  }
}

// The expected order is: plugin init at build, then windows created, then setup (which already
// sees "main"), then ready to the plugins. The exit request reaches the plugin before the run
// callback, and the exit event comes last.
TEST(AppLifecycle, FirstReadyCreatesWindowsThenRunsSetupThenTellsPlugins) {
  Fixture f;
  f.builder.plugin(std::make_unique<RecordingPlugin>("one", &f.log));
  std::vector<std::string>* log = &f.log;
  auto platform = f.platform;
  f.builder.setup([log, platform](AppHandle& app) -> Status {
    log->push_back(std::string("setup sees window ") + (app.get_window("main") ? "yes" : "no"));
    app.request_exit(7);
    return {};
  });
  EXPECT_EQ(f.run(), 0);  // an exit request with code 7 still ends with 0
  EXPECT_THAT(f.log, ElementsAre("init one", "setup sees window yes", "one ready",
                                 "one exit-requested", "callback exit-requested 7", "one exit"));
  ASSERT_EQ(f.platform->windows.size(), 1u);
  EXPECT_EQ(f.platform->windows[0]->spec.profile_folder,
            std::filesystem::path("/home/test/.local/share/io.tarnwell.app"));
  // The clean-up hid the window but destroyed nothing before the process ended.
  EXPECT_EQ(f.platform->windows[0]->calls.back(), "hide");
}

// A failed setup hook is raised as a Panic whose text wraps the hook's message in two fixed
// prefixes.
TEST(AppLifecycle, SetupErrorPanicsWithTheFrameworkText) {
  Fixture f;
  f.builder.setup([](AppHandle&) -> Status { return fail("tray icon could not be decoded"); });
  auto app = f.builder.build(context_with_main_window());
  ASSERT_TRUE(app.ok());
  try {
    app->run(nullptr);
    FAIL() << "run returned";
  } catch (const Panic& p) {
    EXPECT_STREQ(
        p.what(),
        "Failed to setup app: error encountered during setup hook: tray icon could not be decoded");
  }
  EXPECT_EQ(f.platform->windows.size(), 1u);  // the window was made before the setup step
}

// The first plugin's failure stops the build, so "process" never logs an init. The updater's
// config section is looked up by the plugin's name and handed over as JSON.
TEST(AppLifecycle, PluginInitialisationFailureFailsTheBuildAndStopsAtTheFirst) {
  Fixture f;
  f.builder.plugin(std::make_unique<RecordingPlugin>("updater", &f.log, fail("bad section")));
  f.builder.plugin(std::make_unique<RecordingPlugin>("process", &f.log));
  ApplicationContext context = context_with_main_window();
  context.configuration.plugins.emplace("updater", nlohmann::json{{"pubkey", "k"}});
  auto app = f.builder.build(std::move(context));
  ASSERT_FALSE(app.ok());
  EXPECT_THAT(app.error().message, HasSubstr("bad section"));
  EXPECT_THAT(f.log, ElementsAre("init updater {\"pubkey\":\"k\"}"));
}

// The first "shell" plugin is dropped before initialisation, so its log stays empty.
TEST(AppLifecycle, APluginWithAPresentNameReplacesTheEarlierOne) {
  Fixture f;
  std::vector<std::string> other;
  f.builder.plugin(std::make_unique<RecordingPlugin>("shell", &other));
  f.builder.plugin(std::make_unique<RecordingPlugin>("shell", &f.log));
  f.builder.setup([](AppHandle& app) -> Status {
    app.request_exit(0);
    return {};
  });
  f.run();
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(f.log.front(), "init shell");
}

TEST(AppLifecycle, PreventedCloseKeepsTheWindowAndOtherLabelsClose) {
  Fixture f;
  f.builder.on_window_event(hide_main_on_close);
  ApplicationContext context = context_with_main_window();
  WindowSettings other;
  other.label = "other";
  context.configuration.app.windows.push_back(other);
  auto platform = f.platform;
  f.builder.setup([platform](AppHandle& app) -> Status {
    auto& main = *platform->windows[0];
    auto& second = *platform->windows[1];
    // request_close returns true when the handler prevented the close. Main stays alive but
    // hidden, while the second window is destroyed and is gone from get_window.
    EXPECT_TRUE(FakeNativeWindow::request_close(main));
    EXPECT_FALSE(main.destroyed);
    EXPECT_FALSE(main.visible);
    EXPECT_FALSE(FakeNativeWindow::request_close(second));
    EXPECT_TRUE(second.destroyed);
    EXPECT_EQ(app.get_window("other"), nullptr);
    EXPECT_NE(app.get_window("main"), nullptr);
    app.request_exit(0);
    return {};
  });
  EXPECT_EQ(f.run(std::move(context)), 0);
}

// Setup makes no exit request here; closing the only window is enough to end the run, with code 0.
TEST(AppLifecycle, ClosingTheLastWindowEndsTheLoop) {
  Fixture f;
  auto platform = f.platform;
  f.builder.setup([platform](AppHandle&) -> Status {
    FakeNativeWindow::request_close(*platform->windows[0]);
    return {};
  });
  EXPECT_EQ(f.run(), 0);
  EXPECT_TRUE(f.platform->windows[0]->destroyed);
}

// The failed window is absent from get_window, yet setup still runs and the exit request still
// works.
TEST(AppLifecycle, AWindowThatCannotBeCreatedDoesNotStopTheProgram) {
  Fixture f;
  f.platform->fail_window_creation = true;
  bool setup_ran = false;
  f.builder.setup([&setup_ran](AppHandle& app) -> Status {
    setup_ran = true;
    EXPECT_EQ(app.get_window("main"), nullptr);
    app.request_exit(0);
    return {};
  });
  EXPECT_EQ(f.run(), 0);
  EXPECT_TRUE(setup_ran);
}

TEST(AppLifecycle, AnExitRequestThatCannotBePostedEndsAtOnceWithItsCode) {
  Fixture f;
  auto app = f.builder.build(context_with_main_window());
  ASSERT_TRUE(app.ok());
  // With the loop gone the request cannot be queued, so request_exit itself throws ProcessExit
  // with the given code, without run being called.
  f.platform->loop_gone = true;
  try {
    app->handle().request_exit(3);
    FAIL() << "request_exit returned";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 3);
  }
}

// Plugin page scripts run before the global API scripts, and the global ones keep the order of
// page::global_api_scripts().
TEST(AppLifecycle, TheGlobalScriptsComeLastInTableOrder) {
  Fixture f;
  f.builder.plugin(std::make_unique<PageScriptPlugin>());
  f.builder.setup([](AppHandle& app) -> Status {
    app.request_exit(0);
    return {};
  });
  ApplicationContext context = context_with_main_window();
  context.global_scripts = page::global_api_scripts();
  EXPECT_EQ(f.run(std::move(context)), 0);
  ASSERT_EQ(f.platform->windows.size(), 1u);
  std::vector<std::string> expected{"group script"};
  for (const auto& script : page::global_api_scripts()) expected.emplace_back(script.text);
  EXPECT_EQ(f.platform->windows[0]->hooks.document_start_scripts, expected);
}

}  // namespace
}  // namespace tarnwell
