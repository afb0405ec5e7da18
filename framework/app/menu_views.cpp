/*
 * Connects menus to the places that show them. watch_menu turns a menu's change notifications into
 * at most one posted refresh per run of changes. Menu bar and pop-up callbacks send chosen ids to
 * choose_menu_item, which runs a built-in action or posts a menu event. MenuState records, per
 * window label, the menu a window's bar shows and the watch that redraws it, so replacing or
 * clearing an entry stops that window's redraws. Menu bar redraws and callbacks hold the
 * application, window and menu weakly; a pop-up's callback holds its menu strongly.
 */
#include "framework/app/menu_views.h"

#include <utility>
#include <vector>

#include "framework/app/app.h"

namespace tarnwell {
namespace {

// Shared by one watch and the refreshes it posts. `posted` is true while a refresh is queued and
// has not yet run.
struct PendingRefresh {
  std::weak_ptr<AppState> app;
  std::function<void()> refresh;
  bool posted = false;
};

// Only predefined items that act on a window map to a platform action. Every other item, such as
// Separator, Fullscreen or Services, gives nullopt and does nothing in choose_menu_item.
std::optional<platform::MenuAction> window_action(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::Copy:
      return platform::MenuAction::Copy;
    case PredefinedItem::Cut:
      return platform::MenuAction::Cut;
    case PredefinedItem::Paste:
      return platform::MenuAction::Paste;
    case PredefinedItem::SelectAll:
      return platform::MenuAction::SelectAll;
    case PredefinedItem::Undo:
      return platform::MenuAction::Undo;
    case PredefinedItem::Redo:
      return platform::MenuAction::Redo;
    case PredefinedItem::Minimize:
      return platform::MenuAction::Minimize;
    case PredefinedItem::Maximize:
      return platform::MenuAction::Maximize;
    case PredefinedItem::Hide:
      return platform::MenuAction::Hide;
    case PredefinedItem::CloseWindow:
      return platform::MenuAction::Close;
    default:
      return std::nullopt;
  }
}

// What a chosen item of `menu` in `window` does, as the view's callback.
platform::MenuChosen chooser(const AppHandle& app, const std::shared_ptr<Window>& window,
                             const std::shared_ptr<MenuNode>& menu) {
  // Everything is captured weakly, so a menu bar's callback never keeps the application, window or
  // menu alive. A gone window is passed on as null, so only About can still act (over the main
  // window). A gone application or menu drops the choice.
  return [weak_app = app.weak_state(), weak_window = std::weak_ptr<Window>(window),
          weak_menu = std::weak_ptr<MenuNode>(menu)](const std::string& id) {
    auto state = weak_app.lock();
    auto shown = weak_menu.lock();
    if (!state || !shown) return;
    choose_menu_item(AppHandle(state), weak_window.lock(), *shown, id);
  };
}

}  // namespace

std::shared_ptr<void> watch_menu(const AppHandle& app, MenuNode& menu,
                                 std::function<void()> refresh) {
  auto pending = std::make_shared<PendingRefresh>();
  pending->app = app.weak_state();
  pending->refresh = std::move(refresh);
  std::weak_ptr<PendingRefresh> weak = pending;
  // Called on every change. The first change posts a refresh and sets `posted`; later changes
  // return at once until that refresh has run. For example, three set_text calls in one turn give
  // one redraw.
  auto watch = menu.watch([weak] {
    auto self = weak.lock();
    if (!self || self->posted) return;
    auto state = self->app.lock();
    if (!state) return;
    // `posted` takes the post's result, so a post that fails leaves it false and a later change
    // tries again.
    self->posted = state->platform().post_to_main_thread([weak] {
      auto again = weak.lock();
      // The handle may have been dropped between the post and the run; then nothing is refreshed.
      if (!again) return;
      // Cleared before refresh runs, so a change made during or after the refresh posts a new one
      // rather than being skipped.
      again->posted = false;
      again->refresh();
    });
  });
  // One handle holds both the subscription and what it calls.
  return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<PendingRefresh>>>(
      std::move(watch), std::move(pending));
}

void choose_menu_item(const AppHandle& app, const std::shared_ptr<Window>& window,
                      const MenuNode& menu, const std::string& id) {
  // Searches submenus depth first, so the first item with this id wins. An id the menu no longer
  // has still becomes a menu event.
  std::shared_ptr<MenuItem> item = menu.find(id);
  if (!item || item->kind() != MenuItemKind::Predefined) {
    // The view shows the mark flipped already; the model follows, and other views with it.
    if (item && item->kind() == MenuItemKind::Check) item->set_checked(!item->checked());
    (void)post_menu_event(app, MenuEvent{id});
    return;
  }
  // Quit is handled before any window lookup, so it works from a tray menu even when no window is
  // open.
  if (item->predefined() == PredefinedItem::Quit) {
    app.request_exit(0);
    return;
  }
  // A tray icon's menu belongs to no window: its About box opens over the main one.
  std::shared_ptr<Window> target = window ? window : app.get_window("main");
  platform::NativeWindow* native = target ? target->native() : nullptr;
  // With no window to act on (no main window, or no native window), a built-in item does nothing.
  if (!native) return;
  // About can use the main window as a fallback. Window actions need the menu's own window, so
  // from a tray menu (window null) Copy or Minimize do nothing.
  if (item->predefined() == PredefinedItem::About) {
    (void)native->show_about(about_title(item->about()), about_text(item->about()));
  } else if (auto action = window_action(item->predefined()); action && window) {
    (void)native->perform_menu_action(*action);
  }
}

Status popup_menu(const AppHandle& app, const std::shared_ptr<Window>& window,
                  const std::shared_ptr<MenuNode>& menu, std::optional<platform::MenuPoint> at) {
  // `window` is dereferenced here, so it must not be null.
  platform::NativeWindow* native = window->native();
  if (!native) return fail("window not found");
  // Taken once: changes to the menu while the pop-up is open do not reach it, since no watch is
  // set up.
  platform::MenuSnapshot snapshot{menu->entries()};
  // The pop-up holds its menu: the page may close every id of it while the pop-up is open.
  platform::MenuChosen choose = [menu, weak_app = app.weak_state(),
                                 weak_window =
                                     std::weak_ptr<Window>(window)](const std::string& id) {
    if (auto state = weak_app.lock())
      choose_menu_item(AppHandle(state), weak_window.lock(), *menu, id);
  };
  Status shown = native->popup_menu(snapshot, at, choose);
  if (!shown) return fail("menu error: " + shown.error().message);
  return {};
}

// ---------------------------------------------------------------------------------------------

Status MenuState::show(const AppHandle& app, const std::shared_ptr<Window>& window,
                       const std::shared_ptr<Menu>& menu, bool app_menu) {
  // Weak: the application holds this state, and the window and menu may go first.
  std::weak_ptr<AppState> weak_app = app.weak_state();
  std::weak_ptr<Window> weak_window = window;
  std::weak_ptr<Menu> weak_menu = menu;
  // Redraws the bar from the menu's current snapshot with a fresh chooser. It returns success
  // without drawing when the application, window, native window or menu is gone, so a refresh
  // arriving after a window closes does nothing.
  auto draw = [weak_app, weak_window, weak_menu]() -> Status {
    auto state = weak_app.lock();
    auto shown_in = weak_window.lock();
    auto shown = weak_menu.lock();
    platform::NativeWindow* native = shown_in ? shown_in->native() : nullptr;
    if (!state || !native || !shown) return {};
    return native->set_menu_bar(shown->snapshot(), chooser(AppHandle(state), shown_in, shown));
  };
  // Drawn once now so that a failure reaches the caller and nothing is recorded. Later redraws
  // come from the watch, and their failures are ignored.
  Status drawn = draw();
  if (!drawn) return fail("menu error: " + drawn.error().message);
  Shown entry{menu, watch_menu(app, *menu, [draw] { (void)draw(); }), app_menu};
  std::lock_guard lock(mutex_);
  // Keyed by label, so a new menu for the same window replaces the entry. Dropping the old entry
  // drops its watch, so the old menu stops redrawing this window.
  windows_[window->label()] = std::move(entry);
  return {};
}

Result<std::shared_ptr<Menu>> MenuState::set_window_menu(const AppHandle& app,
                                                         const std::shared_ptr<Window>& window,
                                                         const std::shared_ptr<Menu>& menu) {
  // Read before show replaces the entry; it is null when the window showed no menu.
  std::shared_ptr<Menu> previous = window_menu(window->label());
  Status shown = show(app, window, menu, false);
  // On failure the window's recorded entry is left as it was.
  if (!shown) return shown.error();
  return previous;
}

std::shared_ptr<Menu> MenuState::set_app_menu(const AppHandle& app,
                                              const std::shared_ptr<Menu>& menu) {
  std::shared_ptr<Menu> previous;
  std::vector<std::string> showing;
  {
    std::lock_guard lock(mutex_);
    // The swap and the list of app-menu windows are made under the lock. show runs only after the
    // lock is released, because show takes the same non-recursive mutex.
    previous = std::exchange(app_menu_, menu);
    for (const auto& [label, shown] : windows_) {
      if (shown.app_menu) showing.push_back(label);
    }
  }
  for (const std::string& label : showing) {
    // Windows closed since then are skipped, and failures to show are ignored. Windows with a
    // window-specific menu, or with no menu, are left alone.
    if (auto window = app.get_window(label)) (void)show(app, window, menu, true);
  }
  return previous;
}

std::shared_ptr<Menu> MenuState::window_menu(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.menu;
}

void MenuState::clear() {
  // Entries are swapped out under the lock and destroyed when this function returns, after the
  // lock is released.
  std::map<std::string, Shown> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(windows_);
    app_menu_.reset();
  }
}

}  // namespace tarnwell
