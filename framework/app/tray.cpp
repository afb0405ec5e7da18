/*
 * Builds tray icons and keeps each icon's native object, shown menu and menu watch together. The
 * builder hands the platform a spec carrying the menu and click callbacks, then records the icon
 * in the application's resource table and tray list. Later changes to an icon run on the main
 * thread through on_main. The watch set up by watch_own_menu re-sends the menu's snapshot after
 * each run of changes. Chosen tray menu items go to choose_menu_item with no window.
 */
#include "framework/app/tray.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "framework/app/app.h"
#include "framework/app/main_thread.h"
#include "framework/platform/os.h"

namespace tarnwell {

// Starts at 1 and is shared by generated ids and the platform spec's number. With no other icons
// made in between, a default builder followed by build gives id "<pid>-1" and number 2.
std::uint32_t next_tray_counter() {
  static std::atomic<std::uint32_t> counter{1};
  return counter++;
}

std::string generate_tray_id() {
  return std::to_string(platform::process_id()) + "-" + std::to_string(next_tray_counter());
}

// ---------------------------------------------------------------------------------------------

TrayIcon::TrayIcon(std::string id, std::unique_ptr<platform::NativeTrayIcon> native,
                   std::shared_ptr<MenuNode> menu, std::weak_ptr<AppState> app)
    : id_(std::move(id)),
      native_(std::move(native)),
      menu_(std::move(menu)),
      app_(std::move(app)) {}

TrayIcon::~TrayIcon() {
  if (!native_) return;
  auto state = app_.lock();
  // With the application gone, or on the main thread, the unique_ptr member frees the native icon
  // here. On any other thread, the icon is handed to a task posted to the main thread.
  if (!state || state->platform().is_main_thread()) return;  // native_ goes here, on this thread
  // The notification area is a main-thread object. When the loop is gone the process is ending
  // and the icon goes with it.
  std::shared_ptr<platform::NativeTrayIcon> native(native_.release());
  (void)state->platform().post_to_main_thread([native]() mutable { native.reset(); });
}

Status TrayIcon::on_main(std::function<Status(platform::NativeTrayIcon&)> change) {
  auto state = app_.lock();
  if (!state) return fail("the application is gone");
  // The caller holds the icon, so it outlives the wait.
  std::function<Status()> run = [this, change = std::move(change)]() -> Status {
    if (!native_) return fail("tray icon error: the icon is gone");
    Status status = change(*native_);
    if (!status) return fail("tray icon error: " + status.error().message);
    return status;
  };
  return wait_on_main_thread<Status>(main_thread_of(state->platform()), std::move(run),
                                     kEventLoopGone);
}

Status TrayIcon::set_icon(std::optional<platform::TrayImage> image) {
  return on_main([image = std::move(image)](platform::NativeTrayIcon& native) mutable {
    return native.set_icon(std::move(image));
  });
}

Status TrayIcon::set_menu(std::shared_ptr<MenuNode> menu) {
  return on_main([this, menu = std::move(menu)](platform::NativeTrayIcon& native) mutable {
    // The old watch goes first, so a refresh still queued for the old menu finds its handle gone
    // and cannot overwrite the new snapshot.
    menu_watch_.reset();
    std::optional<platform::MenuSnapshot> snapshot;
    // A null menu sends no snapshot, which the notification area takes as no menu.
    if (menu) snapshot = menu->snapshot();
    Status set = native.set_menu(std::move(snapshot));
    if (!set) return set;
    // menu_ changes only after the notification area accepts the new menu, so on failure menu()
    // still names the old one.
    menu_ = std::move(menu);
    watch_own_menu();
    return Status{};
  });
}

Status TrayIcon::set_tooltip(std::optional<std::string> text) {
  return on_main([text = std::move(text)](platform::NativeTrayIcon& native) mutable {
    return native.set_tooltip(std::move(text));
  });
}

Status TrayIcon::set_title(std::optional<std::string> text) {
  return on_main([text = std::move(text)](platform::NativeTrayIcon& native) mutable {
    return native.set_title(std::move(text));
  });
}

Status TrayIcon::set_visible(bool visible) {
  return on_main(
      [visible](platform::NativeTrayIcon& native) { return native.set_visible(visible); });
}

Status TrayIcon::set_show_menu_on_left_click(bool on_left) {
  return on_main([on_left](platform::NativeTrayIcon& native) {
    return native.set_menu_on_left_click(on_left);
  });
}

void TrayIcon::watch_own_menu() {
  auto state = app_.lock();
  // Without a menu, a native icon or a live application, no watch is started.
  if (menu_ && native_ && state) {
    std::weak_ptr<MenuNode> weak_menu = menu_;
    platform::NativeTrayIcon* native = native_.get();
    // The watch goes with the icon, and with it the native icon this refers to.
    menu_watch_ = watch_menu(AppHandle(state), *menu_, [weak_menu, native] {
      // Failures of this background resend are ignored.
      if (auto shown = weak_menu.lock()) (void)native->set_menu(shown->snapshot());
    });
  }
}

// ---------------------------------------------------------------------------------------------

TrayIconBuilder::TrayIconBuilder() : id_(generate_tray_id()) {}
TrayIconBuilder::TrayIconBuilder(std::string id) : id_(std::move(id)) {}

TrayIconBuilder& TrayIconBuilder::icon(const Image& image) {
  icon_ = platform::TrayImage{image.rgba(), image.width(), image.height()};
  return *this;
}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
  tooltip_ = std::move(text);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::title(std::string text) {
  title_ = std::move(text);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::menu(std::shared_ptr<MenuNode> menu) {
  menu_ = std::move(menu);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::show_menu_on_left_click(bool on_left) {
  menu_on_left_click_ = on_left;
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventListener listener) {
  menu_listener_ = std::move(listener);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_click(
    std::function<void(const platform::TrayClick& click)> handler) {
  on_click_ = std::move(handler);
  return *this;
}

Result<std::shared_ptr<TrayIcon>> TrayIconBuilder::build(const AppHandle& app) {
  // Fails before anything is created when the platform has no tray backend.
  platform::TrayBackend* backend = app.platform().tray();
  if (!backend) return fail("tray icon error: this system has no notification area support");

  platform::TrayIconSpec spec;
  spec.number = next_tray_counter();
  spec.id = id_;
  spec.icon = icon_;
  spec.tooltip = tooltip_;
  spec.title = title_;
  if (menu_) spec.menu = menu_->snapshot();
  spec.menu_on_left_click = menu_on_left_click_;
  std::weak_ptr<AppState> weak = app.weak_state();
  // Chosen items reach the listeners through the event loop, one at a time, in order; built-in
  // items do their action. The slot names the icon once it exists, for the menu it shows then.
  auto built = std::make_shared<std::weak_ptr<TrayIcon>>();
  spec.on_menu_item = [weak, built](const std::string& id) {
    auto state = weak.lock();
    if (!state) return;
    auto icon = built->lock();
    // The icon's menu is read when the item is chosen, so after set_menu the ids are looked up in
    // the new menu.
    if (icon && icon->menu()) {
      choose_menu_item(AppHandle(state), nullptr, *icon->menu(), id);
    } else {
      (void)post_menu_event(AppHandle(state), MenuEvent{id});
    }
  };
  spec.on_click = on_click_;

  auto native = backend->create_tray_icon(std::move(spec));
  // On failure no listener is added and nothing is recorded.
  if (!native) return fail("tray icon error: " + native.error().message);

  // Added on every build, so building twice with one builder registers the listener twice.
  if (menu_listener_) add_menu_listener(app, menu_listener_);
  auto icon = std::make_shared<TrayIcon>(id_, std::move(native).value(), menu_, weak);
  *built = icon;
  // The watch refers to the icon's own native_, so it can start only once the icon is constructed.
  icon->watch_own_menu();
  // The resource table now holds the icon, so it outlives the returned pointer until it is taken
  // from the table.
  icon->rid_ = app.state().resources().add(icon);
  app.state().trays().add(id_, icon->rid_);
  return icon;
}

bool tray_icon_hosted(const AppHandle& app) {
  // Pairs whose resource was taken from the table, or is not a TrayIcon, are skipped. The loop
  // returns true at the first hosted icon.
  for (const auto& [id, rid] : app.state().trays().entries()) {
    auto icon = app.state().resources().get<TrayIcon>(rid);
    if (icon && icon->is_hosted()) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

void TrayList::add(std::string id, ResourceId rid) {
  std::lock_guard lock(mutex_);
  // Duplicate tray ids are kept; find and remove act on the first one.
  entries_.emplace_back(std::move(id), rid);
}

std::optional<ResourceId> TrayList::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const auto& [tray_id, rid] : entries_) {
    if (tray_id == id) return rid;
  }
  return std::nullopt;
}

std::optional<ResourceId> TrayList::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == id; });
  if (it == entries_.end()) return std::nullopt;
  ResourceId rid = it->second;
  entries_.erase(it);
  return rid;
}

void TrayList::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::vector<std::pair<std::string, ResourceId>> TrayList::entries() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers iterate without holding the lock.
  return entries_;
}

}  // namespace tarnwell
