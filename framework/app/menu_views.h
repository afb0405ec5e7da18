// Where the application's menus are shown: the windows' menu bars, the application's menu and
// pop-ups. A shown menu is drawn again after its changes (once per turn of the event loop, however
// many there were), and a chosen item either does its built-in action or becomes a menu event.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/app/menu.h"
#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell {

class AppHandle;
class AppState;
class Window;

// Calls `refresh` on the main thread once after any run of changes to `menu`, for as long as the
// returned handle is held.
[[nodiscard]] std::shared_ptr<void> watch_menu(const AppHandle& app, MenuNode& menu,
                                               std::function<void()> refresh);

// The user chose the item `id` of `menu`, shown by `window` (null for a tray icon's menu): a
// predefined item does its action, any other item is posted as a menu event (main thread).
void choose_menu_item(const AppHandle& app, const std::shared_ptr<Window>& window,
                      const MenuNode& menu, const std::string& id);

// Opens `menu` as a context menu of `window` (main thread).
Status popup_menu(const AppHandle& app, const std::shared_ptr<Window>& window,
                  const std::shared_ptr<MenuNode>& menu, std::optional<platform::MenuPoint> at);

// The windows' menu bars and the application's menu, under one lock.
class MenuState {
 public:
  // Puts `menu` on `window` as its menu bar; gives the menu it showed before (main thread).
  Result<std::shared_ptr<Menu>> set_window_menu(const AppHandle& app,
                                                const std::shared_ptr<Window>& window,
                                                const std::shared_ptr<Menu>& menu);
  // Makes `menu` the application's menu, and the menu bar of every window that showed the one
  // before; gives that one (main thread).
  std::shared_ptr<Menu> set_app_menu(const AppHandle& app, const std::shared_ptr<Menu>& menu);

  std::shared_ptr<Menu> window_menu(const std::string& label) const;

  // Lets every menu go (the application is ending).
  void clear();

 private:
  struct Shown {
    std::shared_ptr<Menu> menu;
    std::shared_ptr<void> watch;
    bool app_menu = false;
  };
  Status show(const AppHandle& app, const std::shared_ptr<Window>& window,
              const std::shared_ptr<Menu>& menu, bool app_menu);

  mutable std::mutex mutex_;
  std::map<std::string, Shown> windows_;
  std::shared_ptr<Menu> app_menu_;
};

}  // namespace tarnwell
