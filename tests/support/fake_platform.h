// A platform backend for tests of the application layer: windows are records, the event loop is a
// queue run on the calling thread, and ending the process throws ProcessExit.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/platform.h"

namespace tarnwell::testing {

// Thrown by FakePlatform::exit_process, so the call leaves the caller's code path as a
// [[noreturn]] call must; a test catches it to read the code.
struct ProcessExit {
  int code;
};

// A tray icon as the fake notification area holds it.
struct FakeTrayRecord {
  platform::TrayIconSpec spec;
  bool removed = false;
  bool hosted = true;                // a notification area holds the icon
  std::vector<std::string> calls;    // setter calls in order
  // Called at the very end of FakeTrayIcon's destructor, after the handlers are cleared and the
  // log entry is written.
  std::function<void()> on_removed;  // lets a test look at the world when the icon goes
};

// Everything a FakeNativeWindow does lands here. The record is shared, so it stays readable after
// the window object is destroyed, and destroyed is then true.
struct FakeWindowRecord {
  platform::WindowSpec spec;
  platform::WebViewHooks hooks;
  bool visible = false;
  bool minimized = false;
  bool destroyed = false;
  int focus_calls = 0;
  // Entries come from op(), except for evaluate_script, which adds "eval " followed by the script.
  std::vector<std::string> calls;  // operations in order

  // What the window state queries read.
  double scale_factor = 1;
  platform::PhysicalPosition inner_position;
  platform::PhysicalPosition outer_position;
  platform::PhysicalSize inner_size;
  platform::PhysicalSize outer_size;
  bool fullscreen = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool enabled = true;
  bool always_on_top = false;
  bool dark_theme = false;
  std::optional<platform::MonitorInfo> monitor;
  // What webview_bounds() returns until a test changes it.
  platform::PhysicalRect webview_bounds{0, 0, 800, 600};
  // The menu bar shown, and what choosing one of its entries calls.
  std::optional<platform::MenuSnapshot> menu_bar;
  // Stored by set_menu_bar, so a test can call it to act out choosing a menu entry.
  platform::MenuChosen menu_chosen;
  // The last pop-up: its entries, where it opened (none: at the pointer), and its choice.
  std::optional<platform::MenuSnapshot> popup;
  std::optional<platform::MenuPoint> popup_at;
  platform::MenuChosen popup_chosen;
  std::vector<platform::MenuAction> menu_actions;
  std::string about_title;
};

class FakePlatform final : public platform::Platform {
 public:
  // Shared so a test keeps looking at the records after the framework took the platform.
  struct State {
    // queue and the flags below drive run_loop and post_to_main_thread. windows, trays and log
    // grow in creation order as the framework builds things.
    std::deque<std::function<void()>> queue;
    bool loop_gone = false;
    bool quit = false;
    // Stays -1 until quit_loop is called; run_loop returns it only when quit is set.
    int quit_code = -1;
    std::vector<std::shared_ptr<FakeWindowRecord>> windows;
    std::vector<std::string> log;
    // When set, create_window fails before any record is made.
    bool fail_window_creation = false;
    // When false, tray() returns nullptr even though the backend still exists.
    bool tray_supported = true;
    std::vector<std::shared_ptr<FakeTrayRecord>> trays;
    std::vector<platform::MonitorInfo> monitors;
    std::optional<platform::CursorPosition> cursor;
    // What notifications() gives; none unless a test sets one.
    platform::NotificationBackend* notifications = nullptr;
    // What desktop_opener() gives; none unless a test sets one.
    platform::DesktopOpener* desktop_opener = nullptr;
  };

  explicit FakePlatform(std::shared_ptr<State> state);

  Status init() override { return {}; }
  // Runs queued tasks in order on the calling thread, and tasks posted in the meantime are
  // appended and run in the same pass. Unlike a real loop, it returns as soon as the queue is
  // empty. Example: a task calls quit_loop(3) while two tasks are still queued; those two never
  // run and 3 is returned.
  int run_loop() override {
    while (!state_->quit && !state_->queue.empty()) {
      auto task = std::move(state_->queue.front());
      state_->queue.pop_front();
      task();
    }
    // From here on, post_to_main_thread refuses every task.
    state_->loop_gone = true;
    return state_->quit ? state_->quit_code : 0;
  }
  // Only sets the flags, and leaves the queue as it is; run_loop sees them before its next task.
  void quit_loop(int exit_code) override {
    state_->quit = true;
    state_->quit_code = exit_code;
  }
  bool is_main_thread() const override { return true; }
  bool post_to_main_thread(std::function<void()> task) override {
    // Once the loop has ended, the task is dropped and false is returned, so callers can tell it
    // will never run.
    if (state_->loop_gone) return false;
    state_->queue.push_back(std::move(task));
    return true;
  }

  Result<std::unique_ptr<platform::NativeWindow>> create_window(
      const platform::WindowSpec& spec, platform::WebViewHooks hooks) override;

  // Returns the same fixed path for every folder kind.
  std::optional<std::filesystem::path> known_folder(platform::KnownFolder) const override {
    return std::filesystem::path("/home/test/.local/share");
  }
  // Every byte gets the same value, so anything built from these bytes is identical in every run.
  Status random_bytes(std::span<std::uint8_t> out) const override {
    for (auto& b : out) b = 0x42;
    return {};
  }
  std::filesystem::path current_executable() const override { return "/opt/tarnwell/tarnwell"; }
  std::vector<std::string> process_arguments() const override { return {"--flag"}; }
  // Only the program is logged; the arguments and environment are ignored.
  Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>&,
                        const std::map<std::string, std::string>&) const override {
    state_->log.push_back("spawn " + program.string());
    return {};
  }
  // The log entry is written before the throw, so a test still finds it after catching
  // ProcessExit.
  [[noreturn]] void exit_process(int code) override {
    state_->log.push_back("exit " + std::to_string(code));
    throw ProcessExit{code};
  }

  // The backend is not owned by State, so its icons share State only through the pointer given at
  // construction.
  platform::TrayBackend* tray() override { return state_->tray_supported ? tray_.get() : nullptr; }
  std::vector<platform::MonitorInfo> monitors() const override { return state_->monitors; }
  std::optional<platform::CursorPosition> cursor_position() const override {
    return state_->cursor;
  }
  platform::NotificationBackend* notifications() override { return state_->notifications; }
  platform::DesktopOpener* desktop_opener() override { return state_->desktop_opener; }

 private:
  std::shared_ptr<State> state_;
  // Members are initialised in declaration order, so state_ is already set when the constructor
  // builds tray_ from it, even though the parameter was moved into state_.
  std::unique_ptr<platform::TrayBackend> tray_;
};

class FakeTrayIcon final : public platform::NativeTrayIcon {
 public:
  // Holds both the record and the state shared, so both outlive the icon.
  FakeTrayIcon(std::shared_ptr<FakeTrayRecord> record, std::shared_ptr<FakePlatform::State> state)
      : record_(std::move(record)), state_(std::move(state)) {}
  // Order matters here. removed is set and the handlers are cleared before on_removed runs, so a
  // hook sees the icon as a real notification area leaves it, log entry included.
  ~FakeTrayIcon() override {
    record_->removed = true;
    // What the handlers hold (page channels) goes with the icon, as in a real notification area.
    record_->spec.on_click = nullptr;
    record_->spec.on_menu_item = nullptr;
    state_->log.push_back("tray removed " + record_->spec.id);
    if (record_->on_removed) record_->on_removed();
  }

  // Each setter stores its value in the record's spec and then logs its name; none of them can
  // fail.
  Status set_icon(std::optional<platform::TrayImage> icon) override {
    record_->spec.icon = std::move(icon);
    return call("set_icon");
  }
  Status set_tooltip(std::optional<std::string> tooltip) override {
    record_->spec.tooltip = std::move(tooltip);
    return call("set_tooltip");
  }
  Status set_title(std::optional<std::string> title) override {
    record_->spec.title = std::move(title);
    return call("set_title");
  }
  Status set_menu(std::optional<platform::MenuSnapshot> menu) override {
    record_->spec.menu = std::move(menu);
    return call("set_menu");
  }
  Status set_visible(bool visible) override {
    record_->spec.visible = visible;
    return call("set_visible");
  }
  Status set_menu_on_left_click(bool on_left) override {
    record_->spec.menu_on_left_click = on_left;
    return call("set_menu_on_left_click");
  }
  bool is_hosted() const override { return record_->hosted; }

  // Lets a test play the user choosing a menu entry.
  static void choose(FakeTrayRecord& record, const std::string& id) {
    record.spec.on_menu_item(id);
  }

 private:
  Status call(const char* name) {
    record_->calls.emplace_back(name);
    return {};
  }
  std::shared_ptr<FakeTrayRecord> record_;
  std::shared_ptr<FakePlatform::State> state_;
};

class FakeTrayBackend final : public platform::TrayBackend {
 public:
  explicit FakeTrayBackend(std::shared_ptr<FakePlatform::State> state) : state_(std::move(state)) {}
  // Never fails. The record goes into state_->trays and the log before the icon is handed out, so
  // a test sees it at once.
  Result<std::unique_ptr<platform::NativeTrayIcon>> create_tray_icon(
      platform::TrayIconSpec spec) override {
    auto record = std::make_shared<FakeTrayRecord>();
    record->spec = std::move(spec);
    state_->trays.push_back(record);
    state_->log.push_back("tray " + record->spec.id);
    return std::unique_ptr<platform::NativeTrayIcon>(new FakeTrayIcon(record, state_));
  }

 private:
  std::shared_ptr<FakePlatform::State> state_;
};

inline FakePlatform::FakePlatform(std::shared_ptr<State> state)
    : state_(std::move(state)), tray_(std::make_unique<FakeTrayBackend>(state_)) {}

class FakeNativeWindow final : public platform::NativeWindow {
 public:
  // Holds only the shared record; the destructor marks it destroyed and leaves it in place for the
  // test.
  explicit FakeNativeWindow(std::shared_ptr<FakeWindowRecord> record)
      : record_(std::move(record)) {}
  ~FakeNativeWindow() override { record_->destroyed = true; }

  // Each change of state goes through op, which logs the name before applying the change.
  Status show() override {
    return op("show", [&] { record_->visible = true; });
  }
  Status hide() override {
    return op("hide", [&] { record_->visible = false; });
  }
  Status unminimize() override {
    return op("unminimize", [&] { record_->minimized = false; });
  }
  Status minimize() override {
    return op("minimize", [&] { record_->minimized = true; });
  }
  Status set_focus() override {
    return op("set_focus", [&] { ++record_->focus_calls; });
  }
  // These queries read the record directly and log nothing.
  bool is_visible() const override { return record_->visible; }
  bool is_minimized() const override { return record_->minimized; }
  Status set_title(const std::string& title) override {
    // title() reads the same field, so a new title reads back at once.
    return op("set_title", [&] { record_->spec.title = title; });
  }
  std::string title() const override { return record_->spec.title; }

  double scale_factor() const override { return record_->scale_factor; }
  platform::PhysicalPosition inner_position() const override { return record_->inner_position; }
  platform::PhysicalPosition outer_position() const override { return record_->outer_position; }
  platform::PhysicalSize inner_size() const override { return record_->inner_size; }
  platform::PhysicalSize outer_size() const override { return record_->outer_size; }
  bool is_fullscreen() const override { return record_->fullscreen; }
  bool is_maximized() const override { return record_->maximized; }
  bool is_focused() const override { return record_->focused; }
  bool is_decorated() const override { return record_->decorated; }
  bool is_resizable() const override { return record_->resizable; }
  bool is_maximizable() const override { return record_->maximizable; }
  bool is_minimizable() const override { return record_->minimizable; }
  bool is_closable() const override { return record_->closable; }
  bool is_enabled() const override { return record_->enabled; }
  bool is_always_on_top() const override { return record_->always_on_top; }
  bool is_dark_theme() const override { return record_->dark_theme; }
  std::optional<platform::MonitorInfo> current_monitor() const override { return record_->monitor; }
  Status maximize() override {
    return op("maximize", [&] { record_->maximized = true; });
  }
  Status unmaximize() override {
    return op("unmaximize", [&] { record_->maximized = false; });
  }
  Status load_url(const std::string& url) override {
    // url() reads spec.start_url, so a loaded URL replaces the one the window was created with.
    return op("load_url", [&] { record_->spec.start_url = url; });
  }
  std::string url() const override { return record_->spec.start_url; }
  // Not routed through op, so the log entry is "eval " plus the script rather than a bare name.
  void evaluate_script(const std::string& script) override {
    record_->calls.push_back("eval " + script);
  }
  Status set_menu_bar(const std::optional<platform::MenuSnapshot>& menu,
                      const platform::MenuChosen& chosen) override {
    return op("set_menu_bar", [&] {
      record_->menu_bar = menu;
      record_->menu_chosen = chosen;
    });
  }
  Status popup_menu(const platform::MenuSnapshot& menu, std::optional<platform::MenuPoint> at,
                    const platform::MenuChosen& chosen) override {
    // Each call overwrites the record of the previous pop-up.
    return op("popup_menu", [&] {
      record_->popup = menu;
      record_->popup_at = at;
      record_->popup_chosen = chosen;
    });
  }
  Status perform_menu_action(platform::MenuAction action) override {
    // Logged as "menu_action" rather than under the method's name.
    return op("menu_action", [&] { record_->menu_actions.push_back(action); });
  }
  // Only the title is kept; the second text is ignored.
  Status show_about(const std::string& title, const std::string&) override {
    return op("show_about", [&] { record_->about_title = title; });
  }

  // Queries.
  Result<platform::PhysicalRect> webview_bounds() const override { return record_->webview_bounds; }

  // Lets a test play the window manager.
  static bool request_close(FakeWindowRecord& record) {
    // Acts out a close request. The handler gets a pointer to prevent and may set it to veto the
    // close; the result is true when it did. hooks.on_window_event must be set.
    bool prevent = false;
    record.hooks.on_window_event(
        platform::WindowEvent{platform::WindowEventKind::CloseRequested, &prevent});
    return prevent;
  }

 private:
  // Logs the name before running f, so the entry exists even if f throws; it always reports
  // success.
  template <class F>
  Status op(const char* name, F&& f) {
    record_->calls.emplace_back(name);
    f();
    return {};
  }
  std::shared_ptr<FakeWindowRecord> record_;
};

// Fails before recording anything when fail_window_creation is set. Otherwise visible, resizable,
// decorations, width and height are copied into the record; a spec of 800 by 600 gives inner_size
// {800, 600}, while outer_size and the positions keep their defaults.
inline Result<std::unique_ptr<platform::NativeWindow>> FakePlatform::create_window(
    const platform::WindowSpec& spec, platform::WebViewHooks hooks) {
  if (state_->fail_window_creation) return fail("no web view runtime");
  auto record = std::make_shared<FakeWindowRecord>();
  record->spec = spec;
  record->hooks = std::move(hooks);
  record->visible = spec.visible;
  record->resizable = spec.resizable;
  record->decorated = spec.decorations;
  record->inner_size = {static_cast<std::uint32_t>(spec.width),
                        static_cast<std::uint32_t>(spec.height)};
  // Appended and logged as "window <label>" before the window object is returned, so a test can
  // find the record straight away.
  state_->windows.push_back(record);
  state_->log.push_back("window " + spec.label);
  return std::unique_ptr<platform::NativeWindow>(new FakeNativeWindow(record));
}

}  // namespace tarnwell::testing
