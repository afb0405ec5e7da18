// Tray icons in the desktop's notification area, with the menu they open. The framework keeps the
// menus' contents itself and hands the backend a snapshot whenever a tray icon's menu is set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/result.h"

namespace tarnwell::platform {

// A keyboard shortcut: modifiers and one key, named as the key symbols of X keyboards ("q",
// "F5", "Return", "plus").
struct KeyChord {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;

  bool operator==(const KeyChord&) const = default;
};

enum class MenuEntryKind { Item, Check, Separator, Submenu };

// Plain 8-bit RGBA pixels, rows from the top.
struct TrayImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One entry of a menu as a menu bar, a pop-up or the notification area shows it.
struct MenuEntry {
  std::string id;  // what a menu event reports when the entry is chosen
  std::string label;
  bool enabled = true;
  std::optional<std::string> accelerator;  // as the page wrote it
  std::vector<MenuEntry> children;         // the entries of a submenu
  MenuEntryKind kind = MenuEntryKind::Item;
  bool checked = false;                  // Check
  std::optional<KeyChord> shortcut;      // the accelerator, read
  std::optional<std::string> icon_name;  // a freedesktop icon name
  std::optional<TrayImage> icon;

  bool is_submenu() const { return kind == MenuEntryKind::Submenu || !children.empty(); }
};

struct MenuSnapshot {
  std::vector<MenuEntry> entries;
};

enum class TrayMouseButton { Left, Right, Middle };

// A click on the icon that the notification area reports (it shows the menu itself).
struct TrayClick {
  TrayMouseButton button = TrayMouseButton::Left;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct TrayIconSpec {
  // Distinguishes the icons of one process in the notification area (the process-wide counter).
  std::uint32_t number = 0;
  std::string id;
  std::optional<TrayImage> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::optional<MenuSnapshot> menu;
  bool menu_on_left_click = true;
  bool visible = true;
  // Main thread. A chosen menu entry, by its id.
  std::function<void(const std::string& id)> on_menu_item;
  // Main thread. A click on the icon, whether or not it showed the menu.
  std::function<void(const TrayClick& click)> on_click;
};

// Removes itself from the notification area when destroyed. Main thread only.
class NativeTrayIcon {
 public:
  virtual ~NativeTrayIcon() = default;

  virtual Status set_icon(std::optional<TrayImage> icon) = 0;
  virtual Status set_tooltip(std::optional<std::string> tooltip) = 0;
  virtual Status set_title(std::optional<std::string> title) = 0;
  virtual Status set_menu(std::optional<MenuSnapshot> menu) = 0;
  virtual Status set_visible(bool visible) = 0;
  virtual Status set_menu_on_left_click(bool on_left) = 0;
  // Whether a notification area holds the icon now, so that the user can reach the program
  // through it.
  virtual bool is_hosted() const = 0;
};

class TrayBackend {
 public:
  virtual ~TrayBackend() = default;

  // Adds the icon to the notification area. A notification area that is missing or refuses the
  // icon is not an error: the icon then simply is not visible.
  virtual Result<std::unique_ptr<NativeTrayIcon>> create_tray_icon(TrayIconSpec spec) = 0;
};

}  // namespace tarnwell::platform
