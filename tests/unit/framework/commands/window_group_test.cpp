// The window group: the monitor arithmetic, the answers' shapes, the label rules, the toggle's
// steps and the waits on the main thread, in an application on the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "framework/app/app.h"
#include "framework/commands/main_thread.h"
#include "framework/commands/window/window_values.h"
#include "tests/support/app_calls.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell::commands::window {
namespace {

using platform::MonitorInfo;
using testing::FakePlatform;
using testing::FakeWindowRecord;

// The ends of the 32-bit range that screen_coordinate clamps to.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The work area is the monitor minus a 30-pixel strip at the top, so height must be at least 30
// for the unsigned subtraction to stay in range.
MonitorInfo monitor(std::string name, std::int32_t x, std::int32_t y, std::uint32_t width,
                    std::uint32_t height) {
  MonitorInfo info;
  info.name = std::move(name);
  info.position = {x, y};
  info.size = {width, height};
  info.work_area_position = {x, y + 30};
  info.work_area_size = {width, height - 30};
  return info;
}

TEST(ScreenCoordinate, DropsTheFractionAndHoldsTheRange) {
  // Truncates toward zero, so 1919.5 gives 1919 and -1.5 gives -1. Values past either int32 end,
  // infinity included, clamp to kMax or kMin.
  const std::pair<double, std::int32_t> cases[] = {
      {0.0, 0},
      {0.99, 0},
      {-0.99, 0},
      {1919.5, 1919},
      {-1.5, -1},
      {2147483646.9, 2147483646},
      {2147483647.0, kMax},
      {2147483648.0, kMax},
      {1e12, kMax},
      {-2147483648.0, kMin},
      {-2147483649.5, kMin},
      {-1e12, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(screen_coordinate(value), expected) << value;
  }
}

TEST(MonitorAt, FindsTheMonitorHoldingThePointOrNone) {
  // A monitor holds points from its position up to but not including position + size. Right starts
  // at x 1920 and ends before 1920 + 1280 = 3200. Far ends at kMax + 1, which lies past the int32
  // range, yet (kMax, 99) is still found.
  const std::vector<MonitorInfo> monitors = {monitor("left", 0, 0, 1920, 1080),
                                             monitor("right", 1920, 0, 1280, 1024),
                                             monitor("far", kMax - 99, 0, 100, 100)};
  const std::pair<platform::PhysicalPosition, std::optional<std::string>> cases[] = {
      {{0, 0}, "left"},        {{1919, 1079}, "left"},    {{1920, 0}, "right"},
      {{3199, 1023}, "right"}, {{3200, 0}, std::nullopt}, {{1920, 1024}, std::nullopt},
      {{-1, 0}, std::nullopt}, {{kMax, 99}, "far"},       {{kMin, kMin}, std::nullopt},
  };
  for (const auto& [point, expected] : cases) {
    std::optional<MonitorInfo> found = monitor_at(monitors, point);
    EXPECT_EQ(found ? found->name : std::nullopt, expected) << point.x << "," << point.y;
  }
}

TEST(MonitorJson, KeepsItsKeysInOrder) {
  MonitorInfo info = monitor("Virtual-1", -1280, 0, 1280, 1024);
  info.scale_factor = 2;
  // The expected text fixes the key order, so comparing the dump checks it. The work area comes
  // from the helper: 1024 − 30 = 994 high, starting at y 30.
  EXPECT_EQ(
      monitor_json(info).dump(),
      R"({"name":"Virtual-1","size":{"width":1280,"height":1024},"position":{"x":-1280,"y":0},)"
      R"("workArea":{"position":{"x":-1280,"y":30},"size":{"width":1280,"height":994}},)"
      R"("scaleFactor":2.0})");
  info.name.reset();
  // A monitor without a name gives null for "name".
  EXPECT_TRUE(monitor_json(info)["name"].is_null());
}

TEST(AskMainThread, TellsAnUnreachableFromADroppingMainThread) {
  auto question = [] { return Result<int>(7); };
  // Returning false means the task was never taken, which is a send error. Returning true without
  // running the task means no answer comes, and the call must still return, with a receive error.
  const MainThreadPost unreachable = [](std::function<void()>) { return false; };
  const MainThreadPost dropping = [](std::function<void()>) { return true; };
  const MainThreadPost answering = [](std::function<void()> task) {
    // Runs the task on another thread and lets it finish alone, so the answer reaches the asking
    // thread across threads.
    std::thread(std::move(task)).detach();
    return true;
  };
  EXPECT_EQ(ask_main_thread<int>(unreachable, question).error().message,
            "runtime error: failed to send message to the webview");
  EXPECT_EQ(ask_main_thread<int>(dropping, question).error().message,
            "runtime error: failed to receive message from webview");
  EXPECT_EQ(*ask_main_thread<int>(answering, question), 7);
}

// Two windows, main and second. Their titles are set on the fake records after creation so that
// title answers tell them apart.
class WindowGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<App> built = testing::build_with_core_groups(
        platform_, testing::context_with_windows({"main", "second"}));
    ASSERT_TRUE(built.ok()) << built.error().message;
    app_.emplace(std::move(built).value());
    for (const WindowSettings& settings : app_->handle().context().configuration.app.windows) {
      ASSERT_TRUE(app_->handle().create_window(settings).ok());
    }
    platform_->windows[0]->spec.title = "Main";
    platform_->windows[1]->spec.title = "Second";
  }

  FakeWindowRecord& main_window() { return *platform_->windows[0]; }

  // The reply as the page would parse it, or {"error": <text>}; {"unhandled": true} when the group
  // has no such command.
  nlohmann::json call(const std::string& command, InvokeBody body = nlohmann::json::object()) {
    Invoke invoke = testing::call_from_main("window", command, std::move(body));
    // The answer may arrive on another thread. The promise is shared with the respond callback, so
    // a late answer still has a live promise to set after the wait gave up.
    auto reply = std::make_shared<std::promise<InvokeReply>>();
    std::future<InvokeReply> settled = reply->get_future();
    invoke.respond = [reply](InvokeReply r) { reply->set_value(std::move(r)); };
    Plugin* group = app_->handle().state().plugins().find("window");
    if (group == nullptr || !group->handle_call(invoke)) return {{"unhandled", true}};
    // A reply never given fails the test after 10 seconds instead of hanging it.
    if (settled.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << command << " never settled";
      return nullptr;
    }
    return testing::reply_value(settled.get());
  }

  static nlohmann::json error(const std::string& text) { return {{"error", text}}; }

  std::shared_ptr<FakePlatform::State> platform_ = std::make_shared<FakePlatform::State>();
  std::optional<App> app_;
};

TEST_F(WindowGroup, LabelPicksTheWindow) {
  using nlohmann::json;
  // No label, a null label and an empty label all pick the calling window, main. A wrongly typed
  // label or a bytes payload is an args error that names label.
  EXPECT_EQ(call("title"), "Main");
  EXPECT_EQ(call("title", json{{"label", nullptr}}), "Main");
  EXPECT_EQ(call("title", json{{"label", ""}}), "Main");
  EXPECT_EQ(call("title", json{{"label", "second"}}), "Second");
  EXPECT_EQ(call("title", json{{"label", "other"}}), error("window not found"));
  EXPECT_EQ(call("title", json{{"label", 5}}),
            error("invalid args `label` for command `title`: "
                  "[json.exception.type_error.302] type must be string, but is number"));
  EXPECT_EQ(call("title", std::vector<std::uint8_t>{1, 2}),
            error("invalid args `label` for command `title`: command title expected a value for "
                  "key label but the IPC call used a bytes payload"));
  // A payload that is not an object has no members.
  EXPECT_EQ(call("is_visible", json::array({1, 2})), true);
}

TEST_F(WindowGroup, GetAllWindowsTakesAnyPayload) {
  for (InvokeBody body :
       {InvokeBody(nlohmann::json::object()), InvokeBody(std::vector<std::uint8_t>{1}),
        InvokeBody(nlohmann::json{{"label", 5}})}) {
    // The body is ignored whatever its shape. The order of labels is not fixed, so they are sorted
    // before comparing.
    nlohmann::json labels = call("get_all_windows", body);
    ASSERT_TRUE(labels.is_array()) << labels;
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, nlohmann::json({"main", "second"}));
  }
}

TEST_F(WindowGroup, AnswersTheWindowsState) {
  // Values set on the fake record come back in the shapes the page reads.
  main_window().inner_size = {1280, 832};
  main_window().outer_size = {1282, 857};
  main_window().inner_position = {321, 149};
  main_window().outer_position = {320, 124};
  main_window().scale_factor = 2;
  main_window().dark_theme = true;
  main_window().focused = true;
  EXPECT_EQ(call("inner_size"), nlohmann::json({{"width", 1280}, {"height", 832}}));
  EXPECT_EQ(call("outer_size"), nlohmann::json({{"width", 1282}, {"height", 857}}));
  EXPECT_EQ(call("inner_position"), nlohmann::json({{"x", 321}, {"y", 149}}));
  EXPECT_EQ(call("outer_position"), nlohmann::json({{"x", 320}, {"y", 124}}));
  EXPECT_EQ(call("scale_factor"), 2.0);
  EXPECT_EQ(call("theme"), "dark");
  EXPECT_EQ(call("is_focused"), true);
  EXPECT_EQ(call("is_maximized"), false);
  // The fake platform lists no monitors yet, so no monitor is current.
  EXPECT_EQ(call("current_monitor"), nullptr);
  main_window().dark_theme = false;
  EXPECT_EQ(call("theme"), "light");
}

TEST_F(WindowGroup, MonitorCommandsReadThePlatformsMonitors) {
  using nlohmann::json;
  EXPECT_EQ(call("available_monitors"), json::array());
  EXPECT_EQ(call("primary_monitor"), nullptr);
  // "left" is answered as primary although it is listed second.
  platform_->monitors = {monitor("right", 1920, 0, 1280, 1024), monitor("left", 0, 0, 1920, 1080),
                         monitor("far", kMax - 9, 0, 10, 10)};
  EXPECT_EQ(call("available_monitors").size(), 3u);
  EXPECT_EQ(call("primary_monitor")["name"], "left");
  // 2000.7 truncates to 2000, inside right. 1e12 clamps to kMax, inside far. -5 lies left of every
  // monitor.
  EXPECT_EQ(call("monitor_from_point", json{{"x", 2000.7}, {"y", 5}})["name"], "right");
  EXPECT_EQ(call("monitor_from_point", json{{"x", -5}, {"y", 5}}), nullptr);
  EXPECT_EQ(call("monitor_from_point", json{{"x", 1e12}, {"y", 5}})["name"], "far");
  EXPECT_EQ(call("monitor_from_point", json{{"x", 1}}),
            error("invalid args `y` for command `monitor_from_point`: command monitor_from_point "
                  "missing required key y"));
  // An array payload has no members, and x is reported missing before y.
  EXPECT_EQ(call("monitor_from_point", json::array({1, 2})),
            error("invalid args `x` for command `monitor_from_point`: command monitor_from_point "
                  "missing required key x"));
  // The label is read first.
  EXPECT_EQ(call("monitor_from_point", json{{"label", "other"}}), error("window not found"));
}

TEST_F(WindowGroup, CursorPositionNeedsThePlatformToTell) {
  // Until the fake platform has a cursor position, the command fails. Once set, it answers the
  // coordinates as floating-point numbers.
  EXPECT_EQ(call("cursor_position"), error("runtime error: failed to get cursor position"));
  platform_->cursor = platform::CursorPosition{640, 400};
  EXPECT_EQ(call("cursor_position"), nlohmann::json({{"x", 640.0}, {"y", 400.0}}));
  EXPECT_EQ(call("cursor_position", nlohmann::json{{"label", "other"}}), error("window not found"));
}

TEST_F(WindowGroup, ToggleMaximizeStepsByTheWindowsState) {
  struct Case {
    bool resizable;
    bool maximizable;
    bool maximized;
    bool maximized_after;
  };
  const Case cases[] = {
      {true, true, false, true},    // maximised
      {true, true, true, false},    // restored
      {true, false, true, false},   // restored, whatever the button says
      {true, false, false, false},  // may not be maximised
      {false, true, false, false},  // may not be resized: no change
      {false, true, true, true},
  };
  for (const Case& c : cases) {
    main_window().resizable = c.resizable;
    main_window().maximizable = c.maximizable;
    main_window().maximized = c.maximized;
    // internal_toggle_maximize answers null in every case, including the ones that make no change.
    EXPECT_EQ(call("internal_toggle_maximize"), nullptr);
    EXPECT_EQ(main_window().maximized, c.maximized_after)
        << c.resizable << c.maximizable << c.maximized;
  }
}

// Admission refuses these to every page; called anyway, they steer the window they name.
TEST_F(WindowGroup, SteeringCommandsRunThePlatformsOperation) {
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* operation;
  };
  const Case cases[] = {
      {"show", nlohmann::json::object(), "show"},
      {"hide", nlohmann::json::object(), "hide"},
      {"minimize", nlohmann::json::object(), "minimize"},
      {"unminimize", nlohmann::json::object(), "unminimize"},
      {"set_focus", nlohmann::json::object(), "set_focus"},
      {"maximize", nlohmann::json::object(), "maximize"},
      {"unmaximize", nlohmann::json::object(), "unmaximize"},
      {"set_title", {{"value", "Renamed"}}, "set_title"},
      {"close", nlohmann::json::object(), "menu_action"},
      {"toggle_maximize", nlohmann::json::object(), "maximize"},
  };
  // Each command must reach only main's record, with exactly one operation, and the same call
  // labelled "other" must find no window.
  for (const Case& c : cases) {
    main_window().calls.clear();
    platform_->windows[1]->calls.clear();
    EXPECT_EQ(call(c.command, c.args), nullptr) << c.command;
    EXPECT_EQ(main_window().calls, std::vector<std::string>{c.operation}) << c.command;
    EXPECT_TRUE(platform_->windows[1]->calls.empty()) << c.command;
    nlohmann::json elsewhere = c.args;
    elsewhere["label"] = "other";
    EXPECT_EQ(call(c.command, elsewhere), error("window not found")) << c.command;
  }
  EXPECT_EQ(main_window().spec.title, "Renamed");
  // close reaches the platform as a Close menu action.
  EXPECT_EQ(main_window().menu_actions, std::vector{platform::MenuAction::Close});
  EXPECT_EQ(call("set_title"),
            error("invalid args `value` for command `set_title`: command set_title missing "
                  "required key value"));
}

// Unlike internal_toggle_maximize, this flips the state even when the window is neither resizable
// nor maximizable. A label picks which window flips.
TEST_F(WindowGroup, ToggleMaximizeFlipsTheStateWhateverTheWindowMayDo) {
  main_window().resizable = false;
  main_window().maximizable = false;
  EXPECT_EQ(call("toggle_maximize"), nullptr);
  EXPECT_TRUE(main_window().maximized);
  EXPECT_EQ(call("toggle_maximize"), nullptr);
  EXPECT_FALSE(main_window().maximized);
  EXPECT_EQ(call("toggle_maximize", nlohmann::json{{"label", "second"}}), nullptr);
  EXPECT_TRUE(platform_->windows[1]->maximized);
  EXPECT_FALSE(main_window().maximized);
}

TEST_F(WindowGroup, CommandsWithoutAHandlerAreLeftToTheDispatch) {
  for (const char* command : {"activity_name", "scene_identifier", "set_badge_label", "set_size",
                              "start_dragging", "destroy", "create", "center"}) {
    // None of these is handled by the group, so the helper answers {"unhandled": true}.
    EXPECT_EQ(call(command), nlohmann::json({{"unhandled", true}})) << command;
  }
}

TEST_F(WindowGroup, AWindowDestroyedMeanwhileIsNotFound) {
  std::shared_ptr<Window> window = app_->handle().get_window("main");
  // The Window stays registered with its native window taken away. Commands then find no window
  // until the native one is attached again.
  std::unique_ptr<platform::NativeWindow> gone = window->detach();
  EXPECT_EQ(call("title"), error("window not found"));
  EXPECT_EQ(call("internal_toggle_maximize"), error("window not found"));
  window->attach(std::move(gone));
  EXPECT_EQ(call("title"), "Main");
}

TEST_F(WindowGroup, ManyCallsAtOnceAllSettle) {
  // 200 calls run at once on their own threads, alternating title and is_visible, and each must
  // settle with the answer for its own command.
  std::vector<std::future<nlohmann::json>> answers;
  answers.reserve(200);
  for (int i = 0; i < 200; ++i) {
    answers.push_back(std::async(std::launch::async,
                                 [this, i] { return call(i % 2 == 0 ? "title" : "is_visible"); }));
  }
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(answers[i].get(), i % 2 == 0 ? nlohmann::json("Main") : nlohmann::json(true));
  }
}

}  // namespace
}  // namespace tarnwell::commands::window
