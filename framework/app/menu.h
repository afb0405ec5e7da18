// Menus and menu items of the application, and the menu events their items produce. A menu is a
// tree of items kept here; wherever it is shown (a window's menu bar, a pop-up, a tray icon's
// menu) the platform layer gets a snapshot of it, taken again after every change. Menus and items
// are changed on the main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/app/resources.h"
#include "framework/core/result.h"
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

// What a menu or item is, in the spelling pages use.
enum class MenuItemKind { Menu, MenuItem, Predefined, Submenu, Check, Icon };
std::string_view menu_item_kind_name(MenuItemKind kind);
std::optional<MenuItemKind> menu_item_kind_named(std::string_view name);

// Items whose action is built in.
enum class PredefinedItem {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services,
  BringAllToFront,
};
std::optional<PredefinedItem> predefined_item_named(std::string_view name);
// The label an item gets when it is given none.
std::string predefined_item_label(PredefinedItem item);

// What the About item shows; fields not given are left out.
struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::vector<std::string> authors;
  std::optional<std::string> license;
  std::optional<std::string> website;
};

// "About " and the name, and the box's text: one line per field given.
std::string about_title(const AboutMetadata& about);
std::string about_text(const AboutMetadata& about);

// An item's image: a freedesktop icon name, or pixels.
using MenuIcon = std::variant<std::string, platform::TrayImage>;

// How deep submenus may nest: the menus' D-Bus export (a tray icon's menu) carries one container
// level per submenu, and D-Bus refuses messages nested deeper than 64 levels.
inline constexpr int kMaxSubmenuDepth = 16;

class MenuItem;

// A menu or an item; menus and submenus hold items. One item may sit in several menus.
class MenuNode : public Resource {
 public:
  MenuNode(MenuItemKind kind, std::string id) : kind_(kind), id_(std::move(id)) {}
  ~MenuNode() override;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;

  MenuItemKind kind() const { return kind_; }
  const std::string& id() const { return id_; }
  bool holds_items() const { return kind_ == MenuItemKind::Menu || kind_ == MenuItemKind::Submenu; }

  // The items of a menu or submenu, in order.
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  // Adds `item` at `position` (clamped to the end). Fails for an item that would contain this
  // menu, or nest submenus deeper than kMaxSubmenuDepth.
  Status insert(std::shared_ptr<MenuItem> item, std::size_t position);
  Status append(std::shared_ptr<MenuItem> item) { return insert(std::move(item), items_.size()); }
  Status prepend(std::shared_ptr<MenuItem> item) { return insert(std::move(item), 0); }
  // Takes the first occurrence of `item` out; false when it is not here.
  bool remove(const MenuItem& item);
  // Takes the item at `position` out; null when there is none.
  std::shared_ptr<MenuItem> remove_at(std::size_t position);
  // The first item with menu id `id` in this menu or its submenus, depth first.
  std::shared_ptr<MenuItem> find(std::string_view id) const;

  // The entries a view shows for this menu's items.
  std::vector<platform::MenuEntry> entries() const;
  platform::MenuSnapshot snapshot() const { return {entries()}; }

  // Calls `on_change` (main thread) after each change of this menu, its items, or anything
  // below them, for as long as the returned handle is held.
  [[nodiscard]] std::shared_ptr<void> watch(std::function<void()> on_change);

 protected:
  // Tells the watchers of this node and of every menu that holds it.
  void changed() const;

 private:
  // How many menu levels lie above this node (a menu: 0; a submenu in no menu: 1).
  int level() const;
  // How many submenu levels this node spans (a plain item: 0).
  int height() const;
  bool contains(const MenuNode* node) const;
  static void unlink(MenuNode& item, const MenuNode* parent);

  MenuItemKind kind_;
  std::string id_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  // The menus holding this node, once per occurrence. They unlink themselves when they go.
  std::vector<const MenuNode*> parents_;
  std::vector<std::weak_ptr<std::function<void()>>> watchers_;
};

// What an item is made of; each kind reads its own fields.
struct MenuItemSpec {
  MenuItemKind kind = MenuItemKind::MenuItem;
  std::optional<std::string> id;  // generated when absent
  std::optional<std::string> text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;
  std::optional<MenuIcon> icon;
  PredefinedItem predefined = PredefinedItem::Separator;
  AboutMetadata about;
};

class MenuItem final : public MenuNode {
 public:
  // A plain item.
  MenuItem(std::string id, std::string text, bool enabled, std::optional<std::string> accelerator);
  // Any kind but Menu. An accelerator that cannot be read fails with "menu error: ...".
  static Result<std::shared_ptr<MenuItem>> make(MenuItemSpec spec);

  const std::string& text() const { return text_; }
  bool enabled() const { return enabled_; }
  bool checked() const { return checked_; }
  const std::optional<std::string>& accelerator() const { return accelerator_; }
  const std::optional<MenuIcon>& icon() const { return icon_; }
  PredefinedItem predefined() const { return predefined_; }
  const AboutMetadata& about() const { return about_; }

  void set_text(std::string text);
  void set_enabled(bool enabled);
  void set_checked(bool checked);
  Status set_accelerator(std::optional<std::string> accelerator);
  void set_icon(std::optional<MenuIcon> icon);

  // This item as a view shows it, without its submenu's items.
  platform::MenuEntry entry() const;

 private:
  MenuItem(MenuItemKind kind, std::string id) : MenuNode(kind, std::move(id)) {}

  std::string text_;
  bool enabled_ = true;
  bool checked_ = false;
  std::optional<std::string> accelerator_;
  std::optional<platform::KeyChord> shortcut_;
  std::optional<MenuIcon> icon_;
  PredefinedItem predefined_ = PredefinedItem::Separator;
  AboutMetadata about_;
};

class Menu final : public MenuNode {
 public:
  // An empty menu with menu id `id`.
  explicit Menu(std::string id) : MenuNode(MenuItemKind::Menu, std::move(id)) {}
  // A menu with a generated id holding `items` in this order.
  explicit Menu(std::vector<std::shared_ptr<MenuItem>> items)
      : Menu(generate_menu_id(), std::move(items)) {}
  Menu(std::string id, std::vector<std::shared_ptr<MenuItem>> items);
};

// Adds an application-wide menu listener; listeners are called in the order they were added.
void add_menu_listener(const AppHandle& app, MenuEventListener listener);

// Hands `event` to every application-wide menu listener, in order, then to the menu event hooks
// (main thread).
void dispatch_menu_event(const AppHandle& app, const MenuEvent& event);

// Posts `event` to the event loop, where it is dispatched on a later turn. False when the loop is
// gone.
bool post_menu_event(const AppHandle& app, MenuEvent event);

}  // namespace tarnwell
