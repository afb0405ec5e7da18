/*
 * Answers the window group's commands. handle_call looks the command up in a name-to-handler map
 * built once per group. It then spawns a task on the global AsyncRuntime that locks the weak
 * application state, runs the handler and sends the reply. Handlers find their window through
 * target_window, and every read or change of the native window, the monitor list or the cursor
 * goes to the main thread through ask. query and action wrap a one-property read or a one-step
 * change as a Handler, and reply_of turns a handler's result into a JSON text reply or a failure
 * that carries the error message.
 */
#include "framework/commands/window/window_group.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "framework/commands/args.h"
#include "framework/commands/main_thread.h"
#include "framework/commands/window/window_values.h"
#include "framework/core/async_runtime.h"

namespace tarnwell::commands::window {
namespace {

using platform::MonitorInfo;
using platform::NativeWindow;

// The failure cursor_position answers when the platform reports no pointer position.
constexpr const char* kNoCursorPosition = "runtime error: failed to get cursor position";

// Holds references only; in handle_call all three live in the spawned task for the whole run of
// the handler, so a WindowCall must not be kept past it.
struct WindowCall {
  AppHandle& app;
  const Invoke& call;
  const CommandArgs& args;
};

using Handler = std::function<Result<Json>(const WindowCall& c)>;

// The window a call acts on: the one holding the calling web view, unless "label" names another.
Result<std::shared_ptr<Window>> target_window(const WindowCall& c) {
  // An error from reading the argument is returned as it is. A "label" that is absent or empty
  // selects the caller's own window.
  Result<std::optional<std::string>> label = c.args.optional<std::string>("label");
  if (!label) return label.error();
  // A given label is looked up as a window label, while the fallback is found from the calling
  // web-view label.
  std::shared_ptr<Window> window = !*label || (*label)->empty()
                                       ? c.app.get_webview_window(c.call.webview_label)
                                       : c.app.get_window(**label);
  if (!window) return fail("window not found");
  return window;
}

// Runs `question` on the platform's main thread through ask_main_thread and hands back its result
// or error.
template <class T>
Result<T> ask(const WindowCall& c, std::function<Result<T>()> question) {
  return ask_main_thread<T>(main_thread_of(c.app.platform()), std::move(question));
}

// Asks the main thread `question` about the native window; a window destroyed meanwhile is gone.
template <class T>
Result<T> ask_window(const WindowCall& c, const std::shared_ptr<Window>& window,
                     std::function<Result<T>(NativeWindow&)> question) {
  // The shared pointer is captured by value, so the Window object outlives the lookup. The null
  // check runs on the main thread right before the native window is used.
  return ask<T>(c, [window, question = std::move(question)]() -> Result<T> {
    NativeWindow* native = window->native();
    if (native == nullptr) return fail("window not found");
    return question(*native);
  });
}

// A command answering one property of the target window.
Handler query(std::function<Json(const NativeWindow&)> read) {
  // Each call of the returned handler resolves its target window anew; `read` is moved in once and
  // copied into every question.
  return [read = std::move(read)](const WindowCall& c) -> Result<Json> {
    Result<std::shared_ptr<Window>> window = target_window(c);
    if (!window) return window.error();
    return ask_window<Json>(c, *window,
                            [read](NativeWindow& native) -> Result<Json> { return read(native); });
  };
}

// Steers the window on the main thread; answers null.
Result<Json> act_on(const WindowCall& c, const std::shared_ptr<Window>& window,
                    std::function<Status(NativeWindow&)> act) {
  // The bool only carries success across the main-thread call, and its value is never read; a
  // failed Status comes back as the error.
  Result<bool> done =
      ask_window<bool>(c, window, [act = std::move(act)](NativeWindow& native) -> Result<bool> {
        Status status = act(native);
        if (!status) return status.error();
        return true;
      });
  if (!done) return done.error();
  return Json(nullptr);
}

// A command steering the target window.
Handler action(std::function<Status(NativeWindow&)> act) {
  return [act = std::move(act)](const WindowCall& c) -> Result<Json> {
    Result<std::shared_ptr<Window>> window = target_window(c);
    if (!window) return window.error();
    return act_on(c, *window, act);
  };
}

// The platform reference is used only while ask waits for the main thread to answer.
Result<std::vector<MonitorInfo>> monitors(const WindowCall& c) {
  platform::Platform& platform = c.app.platform();
  return ask<std::vector<MonitorInfo>>(
      c, [&platform]() -> Result<std::vector<MonitorInfo>> { return platform.monitors(); });
}

Json monitor_or_null(const std::optional<MonitorInfo>& monitor) {
  return monitor ? monitor_json(*monitor) : Json(nullptr);
}

// The target window is resolved only so that an unknown label fails. Example: x = 1920.7 becomes
// 1920; with monitors at x 0 and x 1920, each 1920 wide, the point lands on the second.
Result<Json> monitor_from_point(const WindowCall& c) {
  Result<std::shared_ptr<Window>> window = target_window(c);
  if (!window) return window.error();
  Result<double> x = c.args.required<double>("x");
  if (!x) return x.error();
  Result<double> y = c.args.required<double>("y");
  if (!y) return y.error();
  Result<std::vector<MonitorInfo>> all = monitors(c);
  if (!all) return all.error();
  return monitor_or_null(monitor_at(*all, {screen_coordinate(*x), screen_coordinate(*y)}));
}

// The primary monitor is taken as the one holding the origin (0, 0). If no monitor holds it, the
// answer is null.
Result<Json> primary_monitor(const WindowCall& c) {
  Result<std::shared_ptr<Window>> window = target_window(c);
  if (!window) return window.error();
  Result<std::vector<MonitorInfo>> all = monitors(c);
  if (!all) return all.error();
  return monitor_or_null(monitor_at(*all, {0, 0}));
}

// Monitors are listed in the order the platform returned them.
Result<Json> available_monitors(const WindowCall& c) {
  Result<std::shared_ptr<Window>> window = target_window(c);
  if (!window) return window.error();
  Result<std::vector<MonitorInfo>> all = monitors(c);
  if (!all) return all.error();
  Json list = Json::array();
  for (const MonitorInfo& monitor : *all) list.push_back(monitor_json(monitor));
  return list;
}

// The answer is {"x", "y"} in that key order, because Json keeps insertion order.
Result<Json> cursor_position(const WindowCall& c) {
  Result<std::shared_ptr<Window>> window = target_window(c);
  if (!window) return window.error();
  platform::Platform& platform = c.app.platform();
  Result<platform::CursorPosition> position =
      ask<platform::CursorPosition>(c, [&platform]() -> Result<platform::CursorPosition> {
        std::optional<platform::CursorPosition> at = platform.cursor_position();
        if (!at) return fail(kNoCursorPosition);
        return *at;
      });
  if (!position) return position.error();
  Json out = Json::object();
  out["x"] = position->x;
  out["y"] = position->y;
  return out;
}

// Reads only the application's window list: it takes no label and makes no main-thread call.
Result<Json> get_all_windows(const WindowCall& c) {
  Json labels = Json::array();
  for (const std::shared_ptr<Window>& window : c.app.windows()) labels.push_back(window->label());
  return labels;
}

// Restores a maximised window, else maximises it when it may be; a window that may not be resized
// stays as it is. Each step is a question of its own to the main thread.
Result<Json> internal_toggle_maximize(const WindowCall& c) {
  Result<std::shared_ptr<Window>> window = target_window(c);
  if (!window) return window.error();
  // Reads one const bool member of the native window, through a member pointer, in its own
  // main-thread call.
  auto read = [&](bool (NativeWindow::*property)() const) {
    return ask_window<bool>(c, *window, [property](NativeWindow& native) -> Result<bool> {
      return (native.*property)();
    });
  };
  // Performs one Status member through act_on, so a successful step answers null.
  auto step = [&](Status (NativeWindow::*operation)()) {
    return act_on(c, *window, [operation](NativeWindow& native) { return (native.*operation)(); });
  };
  // Because there are three separate reads, the window may change between them. Example: a window
  // that is resizable, not maximised and not maximizable answers null and is left unchanged.
  Result<bool> resizable = read(&NativeWindow::is_resizable);
  if (!resizable) return resizable.error();
  if (!*resizable) return Json(nullptr);
  Result<bool> maximized = read(&NativeWindow::is_maximized);
  if (!maximized) return maximized.error();
  if (*maximized) return step(&NativeWindow::unmaximize);
  Result<bool> maximizable = read(&NativeWindow::is_maximizable);
  if (!maximizable) return maximizable.error();
  if (*maximizable) return step(&NativeWindow::maximize);
  return Json(nullptr);
}

// Restores a maximised window, else maximises it, whatever it may otherwise do.
Result<Json> toggle_maximize(const WindowCall& c) {
  // Unlike internal_toggle_maximize, the check and the change run in a single main-thread call,
  // and resizable and maximizable are not consulted.
  Result<std::shared_ptr<Window>> window = target_window(c);
  if (!window) return window.error();
  return act_on(c, *window, [](NativeWindow& native) {
    return native.is_maximized() ? native.unmaximize() : native.maximize();
  });
}

// "value" is required; the title is copied into the lambda because the lambda runs later, on the
// main thread.
Result<Json> set_title(const WindowCall& c) {
  Result<std::shared_ptr<Window>> window = target_window(c);
  if (!window) return window.error();
  Result<std::string> title = c.args.required<std::string>("value");
  if (!title) return title.error();
  return act_on(c, *window,
                [title = *title](NativeWindow& native) { return native.set_title(title); });
}

// The transparent comparator lets find take the command name without building a std::string key.
// The map is built once, in the constructor.
std::map<std::string, Handler, std::less<>> handlers() {
  return {
      {"get_all_windows", get_all_windows},
      {"scale_factor",
       query([](const NativeWindow& w) { return finite_or_null(w.scale_factor()); })},
      {"inner_position",
       query([](const NativeWindow& w) { return position_json(w.inner_position()); })},
      {"outer_position",
       query([](const NativeWindow& w) { return position_json(w.outer_position()); })},
      {"inner_size", query([](const NativeWindow& w) { return size_json(w.inner_size()); })},
      {"outer_size", query([](const NativeWindow& w) { return size_json(w.outer_size()); })},
      {"is_fullscreen", query([](const NativeWindow& w) { return Json(w.is_fullscreen()); })},
      {"is_minimized", query([](const NativeWindow& w) { return Json(w.is_minimized()); })},
      {"is_maximized", query([](const NativeWindow& w) { return Json(w.is_maximized()); })},
      {"is_focused", query([](const NativeWindow& w) { return Json(w.is_focused()); })},
      {"is_decorated", query([](const NativeWindow& w) { return Json(w.is_decorated()); })},
      {"is_resizable", query([](const NativeWindow& w) { return Json(w.is_resizable()); })},
      {"is_maximizable", query([](const NativeWindow& w) { return Json(w.is_maximizable()); })},
      {"is_minimizable", query([](const NativeWindow& w) { return Json(w.is_minimizable()); })},
      {"is_closable", query([](const NativeWindow& w) { return Json(w.is_closable()); })},
      {"is_visible", query([](const NativeWindow& w) { return Json(w.is_visible()); })},
      {"is_enabled", query([](const NativeWindow& w) { return Json(w.is_enabled()); })},
      {"is_always_on_top", query([](const NativeWindow& w) { return Json(w.is_always_on_top()); })},
      {"title", query([](const NativeWindow& w) { return Json(w.title()); })},
      {"theme",
       query([](const NativeWindow& w) { return Json(w.is_dark_theme() ? "dark" : "light"); })},
      {"current_monitor",
       query([](const NativeWindow& w) { return monitor_or_null(w.current_monitor()); })},
      {"primary_monitor", primary_monitor},
      {"monitor_from_point", monitor_from_point},
      {"available_monitors", available_monitors},
      {"cursor_position", cursor_position},
      {"internal_toggle_maximize", internal_toggle_maximize},
      // Refused to every page; answered where the platform layer has the operation.
      {"show", action([](NativeWindow& w) { return w.show(); })},
      {"hide", action([](NativeWindow& w) { return w.hide(); })},
      {"minimize", action([](NativeWindow& w) { return w.minimize(); })},
      {"unminimize", action([](NativeWindow& w) { return w.unminimize(); })},
      {"set_focus", action([](NativeWindow& w) { return w.set_focus(); })},
      {"maximize", action([](NativeWindow& w) { return w.maximize(); })},
      {"unmaximize", action([](NativeWindow& w) { return w.unmaximize(); })},
      {"toggle_maximize", toggle_maximize},
      // A close request, as from the window manager: the program may keep the window.
      {"close",
       action([](NativeWindow& w) { return w.perform_menu_action(platform::MenuAction::Close); })},
      {"set_title", set_title},
  };
}

// A failure carries the error message as a JSON string. A success is dumped compactly, and invalid
// UTF-8 is replaced instead of throwing.
InvokeReply reply_of(Result<Json> answer) {
  if (!answer) return InvokeReply::failure(nlohmann::json(answer.error().message));
  return InvokeReply::success(
      JsonText{answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

// Derives from Plugin directly rather than CommandGroup, so its own map and handle_call decide
// which commands it claims.
class WindowGroup final : public Plugin {
 public:
  explicit WindowGroup(std::string drag_region_script)
      : drag_region_script_(std::move(drag_region_script)), handlers_(handlers()) {}

  std::string_view name() const override { return "window"; }
  // The drag-region script is the only page script the group contributes.
  std::vector<std::string> page_scripts() const override { return {drag_region_script_}; }

  // The configuration is ignored, and only a weak reference to the application state is kept, so
  // initialisation always succeeds.
  Status initialize(AppHandle& app, const nlohmann::json*) override {
    app_ = app.weak_state();
    return {};
  }

  // An unknown command answers false, which leaves the call unclaimed.
  bool handle_call(Invoke& call) override {
    auto found = handlers_.find(call.command);
    if (found == handlers_.end()) return false;
    // The task captures copies of the weak state, the handler and the Invoke, so it does not
    // depend on the group object still existing.
    AsyncRuntime::global().spawn([app = app_, handler = found->second, call]() {
      // With no respond callback the handler never runs, so no work is done for a call nobody
      // awaits.
      if (!call.respond) return;
      std::shared_ptr<AppState> state = app.lock();
      // If the application state is gone, the call answers with the unreachable-main-thread
      // failure.
      if (!state) return call.respond(InvokeReply::failure(kMainThreadUnreachable));
      AppHandle handle(state);
      // handle and args live on this task's stack, which WindowCall's references require.
      const CommandArgs args(call);
      call.respond(reply_of(handler(WindowCall{handle, call, args})));
    });
    // Claims the call at once; the reply comes later, from the task.
    return true;
  }

 private:
  std::string drag_region_script_;
  // Command name to handler, copied from handlers() when the group is constructed.
  std::map<std::string, Handler, std::less<>> handlers_;
  // Weak reference, so tasks can find that the application has ended.
  std::weak_ptr<AppState> app_;
};

}  // namespace

std::unique_ptr<Plugin> make_group(std::string drag_region_script) {
  return std::make_unique<WindowGroup>(std::move(drag_region_script));
}

}  // namespace tarnwell::commands::window
