/*
 * Builds and runs the application over one shared AppState. Builder gathers plugins, core command
 * groups, window listeners, web view extensions and one setup step. build then initializes the
 * platform, fills the plugin store and wires the access check into the page bridge before
 * initializing each plugin. App::run posts first_ready to the main thread, runs the event loop,
 * and afterwards emits Exit, cleans up, may start the program again and ends the process.
 * AppHandle is a light handle over the same state that creates and tracks windows and handles exit
 * and restart. A window's platform events flow through listeners and the page bridge, and a window
 * that closes or is destroyed is removed from the state.
 */
#include "framework/app/app.h"

#include <cstdlib>
#include <future>

#include "framework/assets/asset_protocol.h"
#include "framework/bridge/access_admission.h"
#include "framework/core/panic.h"
#include "framework/platform/traits.h"

namespace tarnwell {

// ---------------------------------------------------------------------------------------------
// Windows

platform::WindowSpec window_spec_from(const WindowSettings& settings,
                                      const ApplicationContext& context,
                                      const platform::Platform& platform) {
  platform::WindowSpec spec;
  spec.label = settings.label;
  spec.title = settings.title;
  spec.width = settings.width;
  spec.height = settings.height;
  spec.x = settings.x;
  spec.y = settings.y;
  spec.min_width = settings.min_width;
  spec.min_height = settings.min_height;
  spec.max_width = settings.max_width;
  spec.max_height = settings.max_height;
  spec.center = settings.center;
  spec.visible = settings.visible;
  spec.resizable = settings.resizable;
  spec.decorations = settings.decorations;
  spec.maximized = settings.maximized;
  spec.fullscreen = settings.fullscreen;
  spec.focus = settings.focus;
  spec.always_on_top = settings.always_on_top;
  spec.skip_taskbar = settings.skip_taskbar;
  spec.user_agent = settings.user_agent;
  // An unset devtools setting means no devtools.
  spec.devtools = settings.devtools.value_or(false);
  // The context's default icon is copied into every window's spec; without one the spec keeps its
  // own icon fields.
  if (context.default_window_icon) {
    const RgbaImage& icon = *context.default_window_icon;
    spec.icon_rgba.assign(icon.pixels.begin(), icon.pixels.end());
    spec.icon_width = icon.width;
    spec.icon_height = icon.height;
  }
  // Without a configured data directory, the profile goes under the platform's local data folder,
  // or the temp directory if there is none, in a folder named after the configuration identifier.
  if (settings.data_directory) {
    spec.profile_folder = *settings.data_directory;
  } else {
    auto local = platform.known_folder(platform::KnownFolder::LocalData);
    spec.profile_folder =
        local.value_or(std::filesystem::temp_directory_path()) / context.configuration.identifier;
  }
  if (const auto* web = std::get_if<WebAddress>(&settings.url)) {
    spec.start_url = web->parsed.href();
  } else {
    const auto& app_path = std::get<AppPath>(settings.url);
    std::string path = app_path.path;
    // One leading slash is dropped, so an AppPath of "/index.html" becomes the app asset protocol
    // URL for "index.html".
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    spec.start_url =
        platform::custom_protocol_url(platform::host_traits(), assets::kAppAssetProtocol, path);
  }
  return spec;
}

// ---------------------------------------------------------------------------------------------
// The state and its plugin store

void PluginStore::add_or_replace(std::unique_ptr<Plugin> plugin) {
  // A plugin whose name is already present takes that plugin's slot, so store order stays as first
  // added.
  for (auto& existing : plugins_) {
    if (existing->name() == plugin->name()) {
      existing = std::move(plugin);
      return;
    }
  }
  plugins_.push_back(std::move(plugin));
}

// append checks no names, so a later plugin with a taken name is shadowed by find.
void PluginStore::append(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

// The first plugin with the name wins; nullptr when none has it.
Plugin* PluginStore::find(std::string_view name) const {
  for (const auto& plugin : plugins_) {
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

void AppState::add_menu_listener(MenuEventListener listener) {
  std::lock_guard lock(menu_listeners_mutex_);
  menu_listeners_.push_back(std::move(listener));
}

// A copy is returned so callers can run the listeners without holding the mutex.
std::vector<MenuEventListener> AppState::menu_listeners() const {
  std::lock_guard lock(menu_listeners_mutex_);
  return menu_listeners_;
}

void AppState::add_menu_event_hook(MenuEventListener hook) {
  std::lock_guard lock(menu_listeners_mutex_);
  menu_event_hooks_.push_back(std::move(hook));
}

std::vector<MenuEventListener> AppState::menu_event_hooks() const {
  std::lock_guard lock(menu_listeners_mutex_);
  return menu_event_hooks_;
}

// ---------------------------------------------------------------------------------------------
// Windows of the handle

std::shared_ptr<Window> AppHandle::get_window(const std::string& label) const {
  std::lock_guard lock(state_->windows_mutex_);
  auto it = state_->windows_.find(label);
  // nullptr for an unknown label.
  return it == state_->windows_.end() ? nullptr : it->second;
}

std::shared_ptr<Window> AppHandle::get_webview_window(const std::string& label) const {
  return get_window(label);
}

// A snapshot taken under the lock; windows added or removed later do not change it.
std::vector<std::shared_ptr<Window>> AppHandle::windows() const {
  std::lock_guard lock(state_->windows_mutex_);
  std::vector<std::shared_ptr<Window>> all;
  for (const auto& [label, window] : state_->windows_) all.push_back(window);
  return all;
}

namespace {

// Starts the program file again with the arguments this process was given; a failure to start
// it goes unreported, as the process ends right after either way.
void start_again(platform::Platform& platform) {
  (void)platform.spawn_detached(platform.current_executable(), platform.process_arguments(), {});
}

}  // namespace

void AppHandle::after_window_event(const std::shared_ptr<Window>& window,
                                   platform::WindowEventKind kind, bool close_prevented) const {
  bool gone = kind == platform::WindowEventKind::Destroyed ||
              (kind == platform::WindowEventKind::CloseRequested && !close_prevented);
  if (!gone) return;
  // The native window is taken out of the Window first, so the Window object can outlive its
  // native one.
  std::unique_ptr<platform::NativeWindow> native = window->detach();
  bool last = false;
  {
    std::lock_guard lock(state_->windows_mutex_);
    state_->windows_.erase(window->label());
    state_->bridge_links_.erase(window->label());
    // Whether this was the last window is decided under the same lock as the erase.
    last = state_->windows_.empty();
  }
  native.reset();  // destroys the native window, outside the lock
  // With its last window gone the application has nothing left to show.
  if (last) request_exit(0);
}

Result<std::shared_ptr<Window>> AppHandle::create_window(const WindowSettings& settings) {
  // Labels are unique; a second window with a taken label fails before anything is built.
  if (get_window(settings.label)) {
    return fail("a window with label `" + settings.label + "` already exists");
  }
  // The window holds only a weak reference to the state, so it does not keep the application
  // alive.
  auto window = std::make_shared<Window>(settings.label, std::weak_ptr<AppState>(state_));
  platform::WebViewHooks hooks;
  std::weak_ptr<Window> weak_window = window;
  std::weak_ptr<AppState> weak_state = state_;
  // The hook holds weak references and does nothing once the window or the state is gone.
  hooks.on_window_event = [weak_window, weak_state](const platform::WindowEvent& event) {
    auto self = weak_window.lock();
    auto state = weak_state.lock();
    if (!self || !state) return;
    const bool close_requested = event.kind == platform::WindowEventKind::CloseRequested;
    // A page that listens for this window's close request decides about the close itself.
    bool prevented = close_requested && state->page_bridge_->page_listens_for_close(self->label());
    // Listeners get a pointer to `prevented`, so any of them can cancel or allow the close. The
    // final value goes back to the platform and decides whether the window is removed.
    WindowEvent framework_event(event.kind, &prevented);
    for (WindowEventListener listener : state->window_listeners_) listener(*self, framework_event);
    if (event.prevent_close) *event.prevent_close = prevented;
    state->page_bridge_->emit_window_event(self->label(), self->label(),
                                           bridge::page_event_of(event));
    AppHandle(state).after_window_event(self, event.kind, prevented);
  };
  // The asset scheme is served only when the context has an asset provider.
  if (state_->context_.asset_provider) {
    hooks.schemes[std::string(assets::kAppAssetProtocol)] =
        assets::make_asset_protocol_handler(*state_->context_.asset_provider);
  }
  // Extensions run in list order and may add hooks. When an access authority is set, build puts
  // the bridge attachment first.
  for (const auto& extend : state_->webview_extensions_) extend(*this, settings.label, hooks);
  append_page_scripts(hooks.document_start_scripts);
  auto native = state_->platform_->create_window(
      window_spec_from(settings, state_->context_, *state_->platform_), std::move(hooks));
  // On failure the Window object is dropped and nothing is registered under the label.
  if (!native) return native.error();
  window->attach(std::move(native).value());
  {
    std::lock_guard lock(state_->windows_mutex_);
    // The window is registered only once its native window is attached, and the created events
    // (web view first, then window) go out after that.
    state_->windows_[settings.label] = window;
  }
  state_->page_bridge_->emit_window_event(settings.label, settings.label,
                                          bridge::webview_created_event(settings.label));
  state_->page_bridge_->emit_window_event(settings.label, settings.label,
                                          bridge::window_created_event(settings.label));
  return window;
}

// The set-up script list of every web view, in its order. The page bridge's extension has put
// the first four in place already (bootstrap, sender, metadata, initialisation with the page-side
// delivery function); the rest follow here.
void AppHandle::append_page_scripts(std::vector<std::string>& scripts) const {
  // 5. The command groups' page scripts, in registration order: shell's link opening,
  //    notification's page script, path's `plugins.path`, event's internals object, window's drag
  //    regions; a group without one adds nothing.
  for (const auto& plugin : state_->plugins_) {
    for (auto& script : plugin->page_scripts()) scripts.push_back(std::move(script));
  }
  // 6. The six global scripts, in table order.
  if (state_->context_.global_scripts) {
    for (const auto& script : *state_->context_.global_scripts) scripts.emplace_back(script.text);
  }
  // 7. The web view's own initialisation scripts: this program creates its web views with none.
}

// ---------------------------------------------------------------------------------------------
// Threads, exit and restart

Status AppHandle::run_on_main_thread(std::function<void()> task) const {
  // On the main thread the task runs before this returns. Otherwise it is only queued, and this
  // fails only when it cannot be posted.
  if (state_->platform_->is_main_thread()) {
    task();
    return {};
  }
  if (!state_->platform_->post_to_main_thread(std::move(task))) {
    return fail("failed to run on the main thread: the event loop is gone");
  }
  return {};
}

void AppHandle::emit_run_event(const RunEvent& event) {
  // Plugins see each run event in store order, then the run callback.
  for (const auto& plugin : state_->plugins_) plugin->on_event(*this, event);
  if (state_->run_callback_) state_->run_callback_(*this, event);
}

void AppHandle::request_exit(int code) const {
  AppHandle app = *this;
  // Exit is decided on the main thread: an ExitRequested listener can set `prevented` and keep the
  // loop running.
  bool posted = state_->platform_->post_to_main_thread([app, code]() mutable {
    bool prevented = false;
    app.emit_run_event(RunEvent{RunEvent::Kind::ExitRequested, code, &prevented});
    if (!prevented) app.platform().quit_loop(0);
  });
  // With no loop left to post to, cleanup runs here and the process ends at once with the given
  // code.
  if (!posted) {
    pre_exit_cleanup();
    state_->platform_->exit_process(code);
  }
}

void AppHandle::pre_exit_cleanup() const {
  // Trays go first, then app resources and menus, then each window's resources.
  state_->trays_.clear();
  // Dropping the tray icons takes them out of the notification area.
  state_->resources_.clear();
  state_->menus_.clear();
  for (const auto& window : windows()) {
    window->webview_resources().clear();
    window->resources().clear();
    (void)run_on_main_thread([window] {
      if (auto* native = window->native()) (void)native->hide();
    });
  }
}

void AppHandle::restart() const {
  // On the main thread the new process is started and this one ends right here, without the exit
  // event.
  if (state_->platform_->is_main_thread()) {
    pre_exit_cleanup();
    start_again(*state_->platform_);
    state_->platform_->exit_process(0);
    std::abort();  // exit_process does not return
  }
  // Off the main thread, the flag tells App::run to start the program again once the loop has
  // ended.
  state_->restart_requested_ = true;
  request_exit(0x7fffffff);
  // The exit event starts the new process; this thread waits for the end.
  std::promise<void>().get_future().wait();
  std::abort();  // unreachable: the wait never returns
}

// ---------------------------------------------------------------------------------------------
// Build and run

Builder::Builder(std::unique_ptr<platform::Platform> platform)
    : state_(std::make_shared<AppState>(std::move(platform))) {
  // The call key is made once per application and shared by the page bridge and, in build, the
  // admission check.
  bridge::CallKey key =
      expect(bridge::CallKey::generate(*state_->platform_), "failed to make the call key");
  state_->page_bridge_ = std::make_shared<bridge::PageBridge>(*state_->platform_, key);
}

namespace {

// Step 7 of admission: hands an admitted call to the plugin or command group of its name. The
// store is fixed once the application is built, so no lock guards it while a command runs.
class PluginStoreDispatcher final : public acl::CommandDispatcher {
 public:
  explicit PluginStoreDispatcher(const PluginStore& plugins) : plugins_(plugins) {}

  // nullopt means no group has that name; otherwise the plugin's handle_call decides the result.
  std::optional<bool> dispatch_group(std::string_view group, Invoke& call) override {
    Plugin* plugin = plugins_.find(group);
    if (plugin == nullptr) return std::nullopt;
    return plugin->handle_call(call);
  }

 private:
  const PluginStore& plugins_;
};

}  // namespace

// Runs from create_window as a web view extension, before the window enters the map. The resolver
// therefore looks the window up only when it is called, and yields null once the state or the
// window is gone.
void Builder::attach_page_bridge(AppHandle& app, const std::string& label,
                                 platform::WebViewHooks& hooks) {
  std::weak_ptr<AppState> weak_state = app.weak_state();
  AppState& state = app.state();
  std::lock_guard lock(state.windows_mutex_);
  state.bridge_links_[label] =
      state.page_bridge_->attach(label, label, hooks, bridge::AttachOptions{},
                                 [weak_state, label]() -> platform::NativeWindow* {
                                   auto alive = weak_state.lock();
                                   if (!alive) return nullptr;
                                   auto window = AppHandle(alive).get_window(label);
                                   return window ? window->native() : nullptr;
                                 });
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  state_->plugins_.add_or_replace(std::move(plugin));
  return *this;
}

// Core groups wait here until build, which appends them after every plugin added through plugin().
Builder& Builder::core_groups(std::vector<std::unique_ptr<Plugin>> groups) {
  for (auto& group : groups) core_groups_.push_back(std::move(group));
  return *this;
}

Builder& Builder::on_window_event(WindowEventListener listener) {
  // Listeners run in the order added, for every window.
  state_->window_listeners_.push_back(listener);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  // Only one setup step is kept; a later call replaces the earlier one.
  state_->setup_ = std::move(step);
  return *this;
}

Builder& Builder::webview_extension(WebViewExtension extension) {
  state_->webview_extensions_.push_back(std::move(extension));
  return *this;
}

Result<App> Builder::build(ApplicationContext context) {
  state_->context_ = std::move(context);
  // The platform must be initialized before any plugin sees the handle.
  if (auto status = state_->platform_->init(); !status) return status.error();
  AppHandle handle(state_);

  // Core groups are appended without a name check, so a user plugin with the same name is the one
  // find returns.
  for (auto& group : core_groups_) state_->plugins_.append(std::move(group));
  core_groups_.clear();
  // The bridge's internal channel group comes last in the store.
  state_->plugins_.append(state_->page_bridge_->make_channel_group());
  state_->protocols_ = std::make_shared<acl::ProtocolRegistry>();
  // The registry names "ipc" and the app asset protocol.
  state_->protocols_->add("ipc");
  state_->protocols_->add(std::string(assets::kAppAssetProtocol));
  state_->dispatcher_ = std::make_unique<PluginStoreDispatcher>(state_->plugins_);
  // Without an access authority no admission is set and the bridge extension is not installed.
  if (state_->context_.access_authority) {
    acl::LocalPageRules rules;
    rules.asset_protocol = std::string(assets::kAppAssetProtocol);
    state_->access_check_ = std::make_shared<const acl::AccessCheck>(
        state_->context_.access_authority, state_->protocols_, rules, *state_->dispatcher_);
    state_->page_bridge_->set_admission(
        bridge::access_check_admission(state_->page_bridge_->call_key(), state_->access_check_));
    // The bridge's scripts run before any plugin's.
    state_->webview_extensions_.insert(state_->webview_extensions_.begin(), attach_page_bridge);
  }

  // Each plugin gets the configuration section under its own name, or null when there is none. The
  // first failure stops the build, and the error names that plugin.
  for (const auto& plugin : state_->plugins_) {
    const auto& sections = state_->context_.configuration.plugins;
    auto section = sections.find(std::string(plugin->name()));
    const nlohmann::json* config = section == sections.end() ? nullptr : &section->second;
    if (auto status = plugin->initialize(handle, config); !status) {
      return fail("failed to initialize plugin `" + std::string(plugin->name()) +
                  "`: " + status.error().message);
    }
  }
  return App(state_);
}

void App::first_ready() {
  auto& state = handle_.state();
  std::string error;
  for (const WindowSettings& settings : state.context_.configuration.app.windows) {
    // Only windows marked for creation at start are opened here.
    if (!settings.create) continue;
    // A window the platform cannot build does not stop the program.
    (void)handle_.create_window(settings);
  }
  if (state.context_.asset_provider) state.context_.asset_provider->prepare(handle_);
  if (state.setup_) {
    // The step is moved out and the member set to null, so setup runs at most once.
    SetupStep setup = std::move(state.setup_);
    state.setup_ = nullptr;
    if (auto status = setup(handle_); !status) {
      error = "error encountered during setup hook: " + status.error().message;
    }
  }
  // A failing setup step panics, so Ready is never emitted.
  if (!error.empty()) panic("Failed to setup app: " + error);
  handle_.emit_run_event(RunEvent{RunEvent::Kind::Ready});
}

void App::run(RunCallback callback) {
  auto& state = handle_.state();
  state.run_callback_ = std::move(callback);
  // Posted before the loop starts, so first_ready runs on the main thread once the loop is
  // running.
  state.platform_->post_to_main_thread([this] { first_ready(); });
  int code = state.platform_->run_loop();
  // Exit carries the loop's code, and cleanup runs after every listener has seen it.
  handle_.emit_run_event(RunEvent{RunEvent::Kind::Exit, code});
  handle_.pre_exit_cleanup();
  // The flag set by restart() starts the program again just before this process ends.
  if (state.restart_requested_) {
    start_again(*state.platform_);
  }
  state.platform_->exit_process(code);
  std::abort();  // exit_process does not return
}

}  // namespace tarnwell
