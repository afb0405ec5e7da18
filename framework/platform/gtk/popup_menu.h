// A tray icon's menu shown by the program itself, as a pop-up at a point of the screen: for
// notification areas that ask the icon to show its menu instead of showing it themselves.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/platform/platform.h"

namespace tarnwell::platform::gtk {

// Main thread only.
class PopupMenu {
 public:
  // `on_chosen` gets the id of the entry the user picks.
  explicit PopupMenu(std::function<void(const std::string& id)> on_chosen);
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Shows `menu` with its bottom-left corner at (x, y) on the screen, or flipped where the screen
  // ends; a menu shown before goes away.
  void show(const MenuSnapshot& menu, int x, int y);

 private:
  void drop();

  std::shared_ptr<MenuChosen> on_chosen_;
  GtkWidget* menu_ = nullptr;
};

}  // namespace tarnwell::platform::gtk
