#include "framework/platform/gtk/popup_menu.h"

#include <utility>

#include "framework/platform/gtk/gtk_menu.h"

namespace tarnwell::platform::gtk {

PopupMenu::PopupMenu(std::function<void(const std::string& id)> on_chosen)
    : on_chosen_(std::make_shared<MenuChosen>(std::move(on_chosen))) {}

PopupMenu::~PopupMenu() {
  // The widgets may outlive this object for a moment (GTK frees them later): they must not call it.
  *on_chosen_ = nullptr;
  drop();
}

void PopupMenu::drop() {
  if (!menu_) return;
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
  menu_ = nullptr;
}

void PopupMenu::show(const MenuSnapshot& menu, int x, int y) {
  drop();
  menu_ = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  fill_menu_shell(GTK_MENU_SHELL(menu_), menu.entries, on_chosen_, nullptr);
  gtk_widget_show_all(menu_);
  GdkRectangle point{x, y, 1, 1};
  GdkEvent* trigger = make_trigger_event();
  gtk_menu_popup_at_rect(GTK_MENU(menu_), gdk_get_default_root_window(), &point,
                         GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_SOUTH_WEST, trigger);
  gdk_event_free(trigger);
}

}  // namespace tarnwell::platform::gtk
