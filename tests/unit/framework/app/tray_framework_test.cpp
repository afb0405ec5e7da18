// Resource tables, menus and menu events, and tray icons of the application, on the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/app/app.h"
#include "framework/app/resources.h"
#include "framework/app/tray.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell {
namespace {

using testing::context_with_main_window;
using ::testing::ElementsAre;
using testing::FakePlatform;
using testing::FakeTrayIcon;
using testing::FakeTrayRecord;
using ::testing::HasSubstr;
using testing::ProcessExit;

// ---------------------------------------------------------------------------------------------
// Resource table

struct Counted final : Resource {
  // `Counted` raises the shared counter when built and lowers it when destroyed, then runs
  // `on_destroy`, so a test can see both how many objects are alive and what the table looks like
  // while one is being destroyed.
  explicit Counted(int* alive, std::function<void()> on_destroy = nullptr)
      : alive_(alive), on_destroy_(std::move(on_destroy)) {
    ++*alive_;
  }
  ~Counted() override {
    --*alive_;
    if (on_destroy_) on_destroy_();
  }
  // This counter is not owned by the object and must outlive every `Counted` that points to it.
  int* alive_;
  std::function<void()> on_destroy_;
};

// `Other` is a second resource type, used to check that `get<T>` filters by type as well as by id.
struct Other final : Resource {};

// Each `add` returns a distinct id; `get<T>` yields null for a wrong type or an unknown id; `take`
// removes the entry but returns the object, which stays alive while the returned pointer holds it.
TEST(ResourceTable, LooksUpByIdAndType) {
  ResourceTable table;
  int alive = 0;
  ResourceId a = table.add(std::make_shared<Counted>(&alive));
  ResourceId b = table.add(std::make_shared<Other>());
  EXPECT_NE(a, b);
  EXPECT_NE(table.get<Counted>(a), nullptr);
  EXPECT_EQ(table.get<Counted>(b), nullptr);  // another type
  // `b + 100` is an id the table never handed out.
  EXPECT_EQ(table.get<Counted>(b + 100), nullptr);

  auto taken = table.take(a);
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(table.get<Counted>(a), nullptr);  // closed
  EXPECT_EQ(alive, 1);                        // still held by `taken`
  taken.reset();
  EXPECT_EQ(alive, 0);
  // An id that has already been taken gives null on a second `take`.
  EXPECT_EQ(table.take(a), nullptr);
}

TEST(ResourceTable, ClearReleasesEveryObjectOutsideTheLock) {
  ResourceTable table;
  int alive = 0;
  // The value 99 can never be a real size here, so reading 0 afterwards shows the destructor
  // callback both ran and saw an already emptied table.
  std::size_t seen_size = 99;
  // A destructor that uses the table again would dead-lock if clear held the lock meanwhile.
  table.add(std::make_shared<Counted>(&alive, [&] { seen_size = table.size(); }));
  table.add(std::make_shared<Counted>(&alive));
  table.clear();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(seen_size, 0u);
  EXPECT_EQ(table.size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The application on the fake platform

struct Fixture {
  // The platform state is shared between the test and the `FakePlatform` the builder owns, so
  // tests can still inspect trays and windows after the platform has been handed over.
  std::shared_ptr<FakePlatform::State> platform = std::make_shared<FakePlatform::State>();
  Builder builder{std::make_unique<FakePlatform>(platform)};

  // Runs the app to its end with `setup` as the setup step; gives the exit code.
  int run(SetupStep setup) {
    // On the fake platform, exiting throws `ProcessExit` with the exit code; -1 means `run`
    // returned without any exit.
    builder.setup(std::move(setup));
    auto app = builder.build(context_with_main_window());
    EXPECT_TRUE(app.ok());
    try {
      app->run(nullptr);
    } catch (const ProcessExit& exit) {
      return exit.code;
    }
    return -1;
  }
};

// "open" is enabled with no accelerator and "off" is disabled with "Ctrl+O", so one menu covers
// both enabled states and the accelerator field.
std::shared_ptr<Menu> two_item_menu() {
  return std::make_shared<Menu>(std::vector<std::shared_ptr<MenuItem>>{
      std::make_shared<MenuItem>("open", "Open", true, std::nullopt),
      std::make_shared<MenuItem>("off", "Off", false, std::string("Ctrl+O"))});
}

// Ids have the form "<pid>-<n>", and a default builder takes one counter value while each `build`
// takes the next: the first id uses n, its build n+1, the second id n+2, its build n+3, the named
// build n+4, and the last builder n+5.
TEST(TrayId, BuilderTakesOneCounterValueAndBuildingTakesTheNext) {
  Fixture f;
  std::string pid = std::to_string(getpid());
  f.run([&](AppHandle& app) -> Status {
    TrayIconBuilder first;
    std::string prefix = pid + "-";
    // `rfind(prefix, 0) == 0` tests whether the id starts with the prefix.
    EXPECT_EQ(first.id().rfind(prefix, 0), 0u) << first.id();
    std::uint32_t n = static_cast<std::uint32_t>(std::stoul(first.id().substr(prefix.size())));
    EXPECT_TRUE(first.build(app).ok());
    TrayIconBuilder second;
    EXPECT_EQ(second.id(), prefix + std::to_string(n + 2));
    EXPECT_TRUE(second.build(app).ok());
    TrayIconBuilder named("mine");  // a chosen id takes no counter value
    EXPECT_TRUE(named.build(app).ok());
    // The named builder's build took n+4, so the next default builder gets n+5.
    EXPECT_EQ(TrayIconBuilder().id(), prefix + std::to_string(n + 5));

    auto& trays = f.platform->trays;
    EXPECT_EQ(trays.size(), 3u);
    EXPECT_EQ(trays[0]->spec.number, n + 1);
    EXPECT_EQ(trays[1]->spec.number, n + 3);
    EXPECT_EQ(trays[2]->spec.number, n + 4);
    app.request_exit(0);
    return {};
  });
}

// Once the caller's pointer is reset, the weak pointer still locks to the very object the resource
// table holds under the id that `trays().find` returns.
TEST(TrayIcon, BuildHandsTheIconToTheApplication) {
  Fixture f;
  f.run([&](AppHandle& app) -> Status {
    // The checks run inside a lambda so that a failed ASSERT leaves only the lambda, and
    // `request_exit` below still runs.
    [&] {
      // A 2 by 3 image at 4 bytes per pixel needs 24 bytes.
      auto icon = Image(std::vector<std::uint8_t>(2 * 3 * 4, 0x7F), 2, 3);
      auto tray = TrayIconBuilder("t1")
                      .icon(icon)
                      .tooltip("Tip")
                      .menu(two_item_menu())
                      .show_menu_on_left_click(false)
                      .build(app);
      EXPECT_TRUE(tray.ok());
      std::weak_ptr<TrayIcon> weak = *tray;
      tray->reset();  // the caller's handle is not what keeps it

      ASSERT_EQ(f.platform->trays.size(), 1u);
      const FakeTrayRecord& record = *f.platform->trays[0];
      EXPECT_FALSE(record.removed);
      EXPECT_EQ(record.spec.id, "t1");
      EXPECT_EQ(record.spec.tooltip, "Tip");
      EXPECT_FALSE(record.spec.menu_on_left_click);
      ASSERT_TRUE(record.spec.icon.has_value());
      EXPECT_EQ(record.spec.icon->width, 2u);
      EXPECT_EQ(record.spec.icon->height, 3u);
      ASSERT_TRUE(record.spec.menu.has_value());
      const auto& entries = record.spec.menu->entries;
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[0].id, "open");
      EXPECT_EQ(entries[0].label, "Open");
      EXPECT_TRUE(entries[0].enabled);
      EXPECT_EQ(entries[1].id, "off");
      EXPECT_FALSE(entries[1].enabled);
      EXPECT_EQ(entries[1].accelerator, "Ctrl+O");

      auto rid = app.state().trays().find("t1");
      EXPECT_TRUE(rid.has_value());
      if (rid) {
        EXPECT_EQ(app.state().resources().get<TrayIcon>(*rid), weak.lock());
      }
    }();
    app.request_exit(0);
    return {};
  });
}

TEST(TrayIcon, WithoutNotificationAreaSupportTheBuildFailsAndLeavesNothing) {
  Fixture f;
  // With tray support switched off, the build must fail with the tray error prefix and register
  // nothing: no resource, no tray entry, and not even the `on_menu_event` listener.
  f.platform->tray_supported = false;
  f.run([&](AppHandle& app) -> Status {
    bool called = false;
    auto tray = TrayIconBuilder("t")
                    .on_menu_event([&](const AppHandle&, const MenuEvent&) { called = true; })
                    .build(app);
    EXPECT_FALSE(tray.ok());
    if (!tray.ok()) {
      EXPECT_THAT(tray.error().message, HasSubstr("tray icon error: "));
    }
    EXPECT_EQ(app.state().resources().size(), 0u);
    EXPECT_TRUE(app.state().trays().entries().empty());
    EXPECT_TRUE(app.state().menu_listeners().empty());
    app.request_exit(0);
    return {};
  });
}

// The application-wide listener is added before the tray's own handler, and each chosen item
// reaches both in that order; "b" makes the tray handler request exit, so the loop ends after
// handling both events.
TEST(MenuEvents, ReachEveryApplicationWideListenerInOrderThroughTheLoop) {
  Fixture f;
  std::vector<std::string> seen;
  f.run([&](AppHandle& app) -> Status {
    add_menu_listener(
        app, [&](const AppHandle&, const MenuEvent& e) { seen.push_back("first " + e.id); });
    auto tray = TrayIconBuilder("t")
                    .menu(two_item_menu())
                    .on_menu_event([&](const AppHandle& a, const MenuEvent& e) {
                      seen.push_back("tray " + e.id);
                      if (e.id == "b") a.request_exit(0);
                    })
                    .build(app);
    EXPECT_TRUE(tray.ok());
    FakeTrayIcon::choose(*f.platform->trays[0], "a");
    FakeTrayIcon::choose(*f.platform->trays[0], "b");
    EXPECT_TRUE(seen.empty());  // posted, not handled inside the click
    return {};
  });
  // Order holds per event: both listeners finish "a" before either one sees "b".
  EXPECT_THAT(seen, ElementsAre("first a", "tray a", "first b", "tray b"));
}

// `request_exit(7)` only takes effect after setup returns; cleanup then removes the tray while the
// main window is still visible, hides the windows, clears the resource table and the tray
// registry, and ends with 0.
TEST(ExitRoad, CleanupRemovesTheTrayBeforeHidingWindowsAndEndsWithZero) {
  Fixture f;
  bool window_visible_when_tray_left = false;
  AppHandle handle;
  int code = f.run([&](AppHandle& app) -> Status {
    // The handle copy keeps access to the app state after `run` has returned.
    handle = app;
    EXPECT_TRUE(TrayIconBuilder("t").build(app).ok());
    // The hook records window visibility at the moment the tray is removed, which proves the tray
    // goes before the windows are hidden.
    f.platform->trays[0]->on_removed = [&] {
      window_visible_when_tray_left = f.platform->windows[0]->visible;
    };
    app.request_exit(7);
    EXPECT_FALSE(f.platform->trays[0]->removed);  // the exit happens on a later turn
    return {};
  });
  EXPECT_EQ(code, 0);  // whatever code was requested
  EXPECT_TRUE(f.platform->trays[0]->removed);
  EXPECT_TRUE(window_visible_when_tray_left);
  EXPECT_FALSE(f.platform->windows[0]->visible);
  EXPECT_EQ(handle.state().resources().size(), 0u);
  EXPECT_TRUE(handle.state().trays().entries().empty());
}

}  // namespace
}  // namespace tarnwell
