// Menus and menu items of the application, and the menu events their items produce. A menu is
// plain data here; the platform layer gets a snapshot of it wherever it is shown (a tray icon's
// menu).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/resources.h"
#include "framework/platform/tray.h"

namespace tarnwell {

class AppHandle;

// An item of some menu of the application was chosen.
struct MenuEvent {
  std::string id;  // the chosen item's menu id
};

// Called on the main thread for every menu event of the application, whatever menu it came from.
using MenuEventListener = std::function<void(const AppHandle& app, const MenuEvent& event)>;

// A menu id that no other menu or item of this process has.
std::string generate_menu_id();

class MenuItem final : public Resource {
 public:
  MenuItem(std::string id, std::string text, bool enabled, std::optional<std::string> accelerator)
      : id_(std::move(id)),
        text_(std::move(text)),
        enabled_(enabled),
        accelerator_(std::move(accelerator)) {}

  const std::string& id() const { return id_; }
  const std::string& text() const { return text_; }
  bool enabled() const { return enabled_; }
  const std::optional<std::string>& accelerator() const { return accelerator_; }

  platform::MenuEntry entry() const;

 private:
  std::string id_;
  std::string text_;
  bool enabled_;
  std::optional<std::string> accelerator_;
};

class Menu final : public Resource {
 public:
  // A menu with a generated id holding `items` in this order.
  explicit Menu(std::vector<std::shared_ptr<MenuItem>> items)
      : Menu(generate_menu_id(), std::move(items)) {}
  Menu(std::string id, std::vector<std::shared_ptr<MenuItem>> items)
      : id_(std::move(id)), items_(std::move(items)) {}

  const std::string& id() const { return id_; }
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }

  platform::MenuSnapshot snapshot() const;

 private:
  std::string id_;
  std::vector<std::shared_ptr<MenuItem>> items_;
};

// Adds an application-wide menu listener; listeners are called in the order they were added.
void add_menu_listener(const AppHandle& app, MenuEventListener listener);

// Hands `event` to every application-wide menu listener, in order (main thread).
void dispatch_menu_event(const AppHandle& app, const MenuEvent& event);

// Posts `event` to the event loop, where it is dispatched on a later turn. False when the loop is
// gone.
bool post_menu_event(const AppHandle& app, MenuEvent event);

}  // namespace tarnwell
