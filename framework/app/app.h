// The application: a builder that collects plugins, listeners and the setup step; the built App
// that owns the event loop; and the AppHandle that everything else holds to reach it.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl/access_authority.h"
#include "framework/app/context.h"
#include "framework/app/menu.h"
#include "framework/app/menu_views.h"
#include "framework/app/resources.h"
#include "framework/app/run_event.h"
#include "framework/app/tray.h"
#include "framework/app/window.h"
#include "framework/bridge/page_bridge.h"
#include "framework/core/plugin.h"
#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell {

class AppHandle;

using WindowEventListener = void (*)(Window& window, const WindowEvent& event);
using SetupStep = std::function<Status(AppHandle& app)>;
using RunCallback = std::function<void(AppHandle& app, const RunEvent& event)>;

// Adds to every web view the framework creates: set-up scripts, custom schemes, the message route.
using WebViewExtension =
    std::function<void(AppHandle& app, const std::string& label, platform::WebViewHooks& hooks)>;

// The registered plugins and core command groups, in store order: plugins, then core groups.
// Filled while the application is built and fixed after that, so reading it takes no lock.
class PluginStore {
 public:
  // A plugin under a name already present replaces the earlier one in its place.
  void add_or_replace(std::unique_ptr<Plugin> plugin);
  // Adds a core group after everything registered so far.
  void append(std::unique_ptr<Plugin> plugin);

  // The plugin named `name`, or null.
  Plugin* find(std::string_view name) const;
  // The plugin named `name` when it is a T, else null.
  template <class T>
  T* find_as(std::string_view name) const {
    return dynamic_cast<T*>(find(name));
  }

  auto begin() const { return plugins_.begin(); }
  auto end() const { return plugins_.end(); }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

// The framework's state behind every AppHandle. Others read it through these accessors; the
// builder, the app and the handle keep the rest.
class AppState {
 public:
  explicit AppState(std::unique_ptr<platform::Platform> platform)
      : platform_(std::move(platform)) {}

  platform::Platform& platform() const { return *platform_; }
  const ApplicationContext& context() const { return context_; }
  const PluginStore& plugins() const { return plugins_; }

  // The application's resource table (every tray icon lives here) and its tray list.
  ResourceTable& resources() { return resources_; }
  TrayList& trays() { return trays_; }

  // The page bridge: calls, replies, channels and the pages' events.
  bridge::PageBridge& page_bridge() const { return *page_bridge_; }

  // Application-wide menu listeners, in the order added. Any thread.
  void add_menu_listener(MenuEventListener listener);
  std::vector<MenuEventListener> menu_listeners() const;
  // Called after the listeners for every menu event, in the order added. Any thread.
  void add_menu_event_hook(MenuEventListener hook);
  std::vector<MenuEventListener> menu_event_hooks() const;

  // The windows' menu bars and the application's menu.
  MenuState& menus() { return menus_; }

 private:
  friend class AppHandle;
  friend class App;
  friend class Builder;

  std::unique_ptr<platform::Platform> platform_;
  ApplicationContext context_;
  PluginStore plugins_;
  std::vector<WindowEventListener> window_listeners_;
  std::vector<WebViewExtension> webview_extensions_;
  SetupStep setup_;
  RunCallback run_callback_;

  // The page bridge: one call key for the process, and the admission every call passes.
  std::shared_ptr<bridge::PageBridge> page_bridge_;
  std::shared_ptr<acl::ProtocolRegistry> protocols_;
  std::unique_ptr<acl::CommandDispatcher> dispatcher_;
  std::shared_ptr<const acl::AccessCheck> access_check_;
  // Each web view's link to the bridge, kept for as long as the web view lives (the bridge itself
  // only holds it weakly).
  std::map<std::string, std::shared_ptr<bridge::WebViewLink>> bridge_links_;

  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<Window>> windows_;

  std::atomic<bool> restart_requested_{false};

  mutable std::mutex menu_listeners_mutex_;
  std::vector<MenuEventListener> menu_listeners_;
  std::vector<MenuEventListener> menu_event_hooks_;
  MenuState menus_;
  ResourceTable resources_;
  TrayList trays_;
};

class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  const ApplicationContext& context() const { return state_->context(); }
  platform::Platform& platform() const { return state_->platform(); }
  AppState& state() const { return *state_; }
  // The registered plugin named `name` when it is a T, else null.
  template <class T>
  T* plugin(std::string_view name) const {
    return state_->plugins().find_as<T>(name);
  }
  std::weak_ptr<AppState> weak_state() const { return state_; }

  // The window labelled `label`, or null.
  std::shared_ptr<Window> get_window(const std::string& label) const;
  // The window holding the web view labelled `label`, or null (each window holds one web view
  // bearing its own label).
  std::shared_ptr<Window> get_webview_window(const std::string& label) const;
  std::vector<std::shared_ptr<Window>> windows() const;

  // Builds a window and its web view from `settings` (main thread).
  Result<std::shared_ptr<Window>> create_window(const WindowSettings& settings);

  // Runs `task` at once on the main thread, or posts it there; fails when the loop is gone.
  Status run_on_main_thread(std::function<void()> task) const;

  // Asks the event loop to exit. The requested code travels only in the exit-requested event: the
  // loop itself always ends with 0. When the request cannot be posted, the clean-up runs and the
  // process ends at once with `code`.
  void request_exit(int code) const;

  // Drops tray icons and resource tables and hides every window. Destroys nothing.
  void pre_exit_cleanup() const;

  // Starts the executable again with the process's arguments and ends this process with 0.
  [[noreturn]] void restart() const;

  // Delivers `event` to the plugins, then to the run callback.
  void emit_run_event(const RunEvent& event);

 private:
  friend class App;
  // The framework's own reaction to a window event, after the listeners had theirs.
  void after_window_event(const std::shared_ptr<Window>& window, platform::WindowEventKind kind,
                          bool close_prevented) const;
  // Adds the set-up scripts that follow the page bridge's own to a new web view's list.
  void append_page_scripts(std::vector<std::string>& scripts) const;

  std::shared_ptr<AppState> state_;
};

class App {
 public:
  explicit App(std::shared_ptr<AppState> state) : handle_(std::move(state)) {}
  AppHandle& handle() { return handle_; }

  // Enters the event loop and never returns: the process ends with the loop's exit code. A panic
  // raised on the main thread leaves this function.
  [[noreturn]] void run(RunCallback callback);

 private:
  void first_ready();
  AppHandle handle_;
};

class Builder {
 public:
  // `platform` is the backend the application runs on (platform::create_host_platform()). Makes the
  // process's call key; a random source that fails is a panic.
  explicit Builder(std::unique_ptr<platform::Platform> platform);

  // A plugin registered under a name already present replaces the earlier one.
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // The framework's core command groups. The store holds them after every plugin, whatever the
  // order of registration.
  Builder& core_groups(std::vector<std::unique_ptr<Plugin>> groups);
  Builder& on_window_event(WindowEventListener listener);
  Builder& setup(SetupStep step);
  Builder& webview_extension(WebViewExtension extension);

  // Creates the event loop on the calling thread and initialises every plugin with its section of
  // the configuration, stopping at the first failure.
  Result<App> build(ApplicationContext context);

 private:
  // Connects every web view to the page bridge: set-up scripts 1 to 4, the call endpoint, the
  // message route.
  static void attach_page_bridge(AppHandle& app, const std::string& label,
                                 platform::WebViewHooks& hooks);

  std::shared_ptr<AppState> state_;
  std::vector<std::unique_ptr<Plugin>> core_groups_;
};

// The window spec the platform layer builds a window from.
platform::WindowSpec window_spec_from(const WindowSettings& settings,
                                      const ApplicationContext& context,
                                      const platform::Platform& platform);

}  // namespace tarnwell
