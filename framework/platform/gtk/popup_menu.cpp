#include "framework/platform/gtk/popup_menu.h"

#include <utility>

#include "framework/platform/gtk/main_loop.h"

namespace tarnwell::platform::gtk {
namespace {

constexpr const char* kEntryIdKey = "tarnwell-entry-id";

// GTK takes the pointer and the time of its grab from the event that opened the menu. A request
// over D-Bus comes with none, so it gets one that stands for "the pointer, now".
GdkEvent* make_trigger_event() {
  GdkDisplay* display = gdk_display_get_default();
  GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
  event->button.window = GDK_WINDOW(g_object_ref(gdk_get_default_root_window()));
  event->button.time = GDK_CURRENT_TIME;
  event->button.send_event = TRUE;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
  return event;
}

}  // namespace

PopupMenu::PopupMenu(std::function<void(const std::string& id)> on_chosen)
    : on_chosen_(std::move(on_chosen)) {}

PopupMenu::~PopupMenu() { drop(); }

void PopupMenu::drop() {
  if (!menu_) return;
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
  menu_ = nullptr;
}

GtkWidget* PopupMenu::make_menu(const std::vector<MenuEntry>& entries) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuEntry& entry : entries) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.children.empty()) {
      g_object_set_data_full(G_OBJECT(item), kEntryIdKey, g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_activate), this);
    } else {
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), make_menu(entry.children));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  return menu;
}

void PopupMenu::show(const MenuSnapshot& menu, int x, int y) {
  drop();
  menu_ = GTK_WIDGET(g_object_ref_sink(make_menu(menu.entries)));
  GdkRectangle point{x, y, 1, 1};
  GdkEvent* trigger = make_trigger_event();
  gtk_menu_popup_at_rect(GTK_MENU(menu_), gdk_get_default_root_window(), &point,
                         GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_SOUTH_WEST, trigger);
  gdk_event_free(trigger);
}

void PopupMenu::on_activate(GtkMenuItem* item, gpointer self) {
  MainLoop::instance().trap([&] {
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kEntryIdKey));
    auto* me = static_cast<PopupMenu*>(self);
    if (id && me->on_chosen_) me->on_chosen_(id);
  });
}

}  // namespace tarnwell::platform::gtk
