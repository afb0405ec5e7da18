// The shell's setup step and its tray menu listener, on the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/app/app.h"
#include "src/shell.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell {
namespace {

using testing::context_with_windows;
using ::testing::ElementsAre;
using testing::FakePlatform;
using testing::FakeTrayIcon;
using testing::FakeWindowRecord;
using ::testing::IsEmpty;
using testing::ProcessExit;

// Each test gets its own fake platform and builder; options such as window event handlers go on
// the builder before run is called.
struct Fixture {
  std::shared_ptr<FakePlatform::State> platform = std::make_shared<FakePlatform::State>();
  Builder builder{std::make_unique<FakePlatform>(platform)};

  // Runs the app with `setup` until its queue runs dry or it exits; gives the exit code.
  int run(SetupStep setup, std::vector<std::string> labels = {"main"}) {
    // The setup step runs inside app->run, so tests drive the live app from within it.
    builder.setup(std::move(setup));
    auto app = builder.build(context_with_windows(std::move(labels)));
    EXPECT_TRUE(app.ok());
    try {
      app->run(nullptr);
    } catch (const ProcessExit& exit) {
      // Exits requested by the app reach the test as a thrown ProcessExit carrying the code.
      return exit.code;
    }
    // -1 means run returned without any exit being requested.
    return -1;
  }
};

// The only test in this binary that builds a tray icon: the id's counter is process-wide.
TEST(SetupApp, BuildsTheTrayIconWithItsMenuAndTheFirstTrayId) {
  Fixture f;
  int code = f.run([&](AppHandle& app) -> Status {
    Status status = shell::setup_app(app);
    EXPECT_TRUE(status.ok()) << status.error().message;
    // The checks run in a lambda so a failing ASSERT_EQ leaves only the lambda, and the quit
    // choice below still ends the run.
    [&] {
      EXPECT_THAT(f.platform->log,
                  ElementsAre("window main", "tray " + std::to_string(getpid()) + "-1"));
      ASSERT_EQ(f.platform->trays.size(), 1u);
      const auto& spec = f.platform->trays[0]->spec;
      EXPECT_EQ(spec.number, 2u);
      EXPECT_EQ(spec.tooltip, "Tarnwell");
      EXPECT_FALSE(spec.title.has_value());
      EXPECT_TRUE(spec.menu_on_left_click);
      EXPECT_TRUE(spec.visible);
      EXPECT_TRUE(spec.icon.has_value());
      if (spec.icon) {
        EXPECT_EQ(spec.icon->width, 128u);
        EXPECT_EQ(spec.icon->height, 128u);
        // Four bytes per pixel: 128 * 128 * 4 = 65536 bytes.
        EXPECT_EQ(spec.icon->rgba.size(), 128u * 128u * 4u);
      }
      EXPECT_TRUE(spec.menu.has_value());
      if (spec.menu) {
        const auto& entries = spec.menu->entries;
        EXPECT_EQ(entries.size(), 2u);
        if (entries.size() == 2) {
          EXPECT_EQ(entries[0].id, "open");
          EXPECT_EQ(entries[0].label, "Open Tarnwell");
          EXPECT_TRUE(entries[0].enabled);
          EXPECT_FALSE(entries[0].accelerator.has_value());
          EXPECT_EQ(entries[1].id, "quit");
          EXPECT_EQ(entries[1].label, "Quit Tarnwell");
          EXPECT_TRUE(entries[1].enabled);
          EXPECT_FALSE(entries[1].accelerator.has_value());
        }
      }
      // The application holds the icon and its listener; setup_app kept nothing.
      EXPECT_EQ(app.state().trays().entries().size(), 1u);
      EXPECT_EQ(app.state().resources().size(), 1u);
      EXPECT_EQ(app.state().menu_listeners().size(), 1u);
    }();
    // "Quit Tarnwell", chosen in the tray, ends the program.
    if (!f.platform->trays.empty()) FakeTrayIcon::choose(*f.platform->trays[0], "quit");
    return status;
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(f.platform->trays.size(), 1u);
  // Ending the program removes the tray icon from the platform.
  EXPECT_TRUE(f.platform->trays[0]->removed);
}

// Leaves the window hidden and minimized and forgets its recorded calls, so checks see only what
// the handler did.
void minimise_and_hide(FakeWindowRecord& window) {
  window.visible = false;
  window.minimized = true;
  window.calls.clear();
}

TEST(OnTrayMenuEvent, OpenShowsUnminimisesAndFocusesMain) {
  Fixture f;
  f.run([&](AppHandle& app) -> Status {
    FakeWindowRecord& main = *f.platform->windows[0];
    minimise_and_hide(main);
    shell::on_tray_menu_event(app, MenuEvent{"open"});
    // The handler shows, unminimizes and then focuses the window, in that order.
    EXPECT_THAT(main.calls, ElementsAre("show", "unminimize", "set_focus"));
    EXPECT_TRUE(main.visible);
    EXPECT_FALSE(main.minimized);
    return {};
  });
}

TEST(OnTrayMenuEvent, OtherIdsDoNothing) {
  // Near misses by case, prefix, extra characters, whitespace or emptiness must match neither
  // "open" nor "quit".
  for (const char* id : {"Open", "opened", "", "ope", "QUIT", "quit ", " open", "open\n"}) {
    Fixture f;
    f.run([&](AppHandle& app) -> Status {
      FakeWindowRecord& main = *f.platform->windows[0];
      minimise_and_hide(main);
      shell::on_tray_menu_event(app, MenuEvent{id});
      EXPECT_THAT(main.calls, IsEmpty()) << "id \"" << id << "\"";
      return {};
    });
    // None of the near misses may request an exit either.
    EXPECT_FALSE(f.platform->quit) << "id \"" << id << "\" asked for an exit";
  }
  // Ids are compared as bytes: a NUL inside does not shorten them.
  Fixture f;
  f.run([&](AppHandle& app) -> Status {
    // The length argument keeps the NUL and the "x", so the id is six bytes and matches nothing;
    // built from the C string alone it would end at the NUL and be "open".
    shell::on_tray_menu_event(app, MenuEvent{std::string("open\0x", 6)});
    EXPECT_THAT(f.platform->windows[0]->calls, IsEmpty());
    return {};
  });
}

TEST(OnTrayMenuEvent, OpenWithoutAMainWindowDoesNothing) {
  Fixture f;
  // The only window is labelled "other", so "open" finds no "main" window to act on.
  f.run(
      [&](AppHandle& app) -> Status {
        shell::on_tray_menu_event(app, MenuEvent{"open"});
        EXPECT_THAT(f.platform->windows[0]->calls, IsEmpty());
        return {};
      },
      {"other"});
  EXPECT_FALSE(f.platform->quit);
}

TEST(OnTrayMenuEvent, QuitExitsWithZeroAfterTheHandlerReturned) {
  Fixture f;
  bool returned = false;
  int code = f.run([&](AppHandle& app) -> Status {
    shell::on_tray_menu_event(app, MenuEvent{"quit"});
    returned = true;
    // The exit is posted for later, so the flag is still unset while the handler runs.
    EXPECT_FALSE(f.platform->quit);  // posted, not done inside the handler
    return {};
  });
  EXPECT_TRUE(returned);
  // After the handler returns, the posted exit ends the run with code 0.
  EXPECT_TRUE(f.platform->quit);
  EXPECT_EQ(code, 0);
}

TEST(OnMainWindowEvent, HidesMainInsteadOfClosingIt) {
  Fixture f;
  // Registers the main window's close handler for this app before it is built in run.
  f.builder.on_window_event(shell::on_main_window_event);
  f.run(
      [&](AppHandle& app) -> Status {
        EXPECT_TRUE(TrayIconBuilder("tray").build(app).ok());  // held by the notification area
        FakeWindowRecord& main = *f.platform->windows[0];
        FakeWindowRecord& other = *f.platform->windows[1];
        // request_close reports whether the close was stopped: "main" is hidden and survives,
        // "other" is destroyed.
        EXPECT_TRUE(testing::FakeNativeWindow::request_close(main));
        EXPECT_FALSE(main.visible);
        EXPECT_FALSE(main.destroyed);
        EXPECT_FALSE(testing::FakeNativeWindow::request_close(other));
        EXPECT_TRUE(other.destroyed);
        // "Open Tarnwell" brings the same window back.
        shell::on_tray_menu_event(app, MenuEvent{"open"});
        EXPECT_TRUE(main.visible);
        // The window and web view lookups give the same native window, so "open" showed the hidden
        // window and made no new one.
        EXPECT_EQ(app.get_window("main")->native(), app.get_webview_window("main")->native());
        return {};
      },
      {"main", "other"});
}

// Hidden, "main" comes back only through the tray icon: without a notification area holding the
// icon, closing minimises it instead.
TEST(OnMainWindowEvent, HidesMainOnlyWhileANotificationAreaHoldsTheTrayIcon) {
  enum class Tray { Hosted, NotHosted, None };
  struct Case {
    Tray tray;
    const char* operation;
  };
  // A tray held by the notification area lets main be hidden; an unhosted tray or no tray at all
  // gets a minimize.
  for (const Case& c : {Case{Tray::Hosted, "hide"}, Case{Tray::NotHosted, "minimize"},
                        Case{Tray::None, "minimize"}}) {
    Fixture f;
    f.builder.on_window_event(shell::on_main_window_event);
    f.run([&](AppHandle& app) -> Status {
      if (c.tray != Tray::None) {
        EXPECT_TRUE(TrayIconBuilder("tray").build(app).ok());
        // Sets the hosted flag explicitly for each case instead of relying on the fake's default.
        f.platform->trays.back()->hosted = c.tray == Tray::Hosted;
      }
      FakeWindowRecord& main = *f.platform->windows[0];
      main.visible = true;
      EXPECT_TRUE(testing::FakeNativeWindow::request_close(main)) << c.operation;
      // The close is stopped in every case; only the single recorded operation differs.
      EXPECT_THAT(main.calls, ElementsAre(c.operation));
      EXPECT_FALSE(main.destroyed);
      return {};
    });
  }
}

}  // namespace
}  // namespace tarnwell
