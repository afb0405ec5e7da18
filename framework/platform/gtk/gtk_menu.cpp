/*
 * Builds GTK 3 menus from menu entries: separators, plain and check items, recursively filled
 * submenus, optional icons and key shortcuts. Each leaf item keeps its entry id as object data
 * and, when activated, passes it to the shared chosen callback, which every leaf reaches through a
 * heap holder of its own. Also scales tray images down to 16-pixel menu icons and makes a
 * synthetic button-release event.
 */
#include "framework/platform/gtk/gtk_menu.h"

#include <algorithm>
#include <string>

#include "framework/platform/gtk/main_loop.h"

namespace tarnwell::platform::gtk {
namespace {

constexpr const char* kEntryIdKey = "tarnwell-entry-id";
constexpr int kIconSize = 16;

// One holder per signal connection; the shared_ptr copy keeps the callback alive for as long as
// any item is still connected.
struct ChosenHolder {
  std::shared_ptr<MenuChosen> chosen;
};

void on_activate(GtkMenuItem* item, gpointer data) {
  MainLoop::instance().trap([&] {
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kEntryIdKey));
    auto* holder = static_cast<ChosenHolder*>(data);
    // The callback runs only when the item has an id, the holder has a callback and that callback
    // tests true.
    if (id && holder->chosen && *holder->chosen) (*holder->chosen)(id);
  });
}

// Passed as the connection's destroy notify, so each holder is deleted when its handler is
// disconnected or its item is destroyed.
void free_holder(gpointer data, GClosure*) { delete static_cast<ChosenHolder*>(data); }

GdkModifierType modifiers_of(const KeyChord& chord) {
  int mods = 0;
  if (chord.ctrl) mods |= GDK_CONTROL_MASK;
  if (chord.shift) mods |= GDK_SHIFT_MASK;
  // GDK_MOD1_MASK is the mask that stands for Alt.
  if (chord.alt) mods |= GDK_MOD1_MASK;
  if (chord.super) mods |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mods);
}

GtkWidget* image_of(const MenuEntry& entry) {
  if (entry.icon_name)
    return gtk_image_new_from_icon_name(entry.icon_name->c_str(), GTK_ICON_SIZE_MENU);
  if (!entry.icon) return nullptr;
  GdkPixbuf* pixbuf = menu_icon_pixbuf(*entry.icon);
  if (!pixbuf) return nullptr;
  GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  return image;
}

GtkWidget* make_item(const MenuEntry& entry) {
  if (entry.kind == MenuEntryKind::Separator) return gtk_separator_menu_item_new();
  GtkWidget* item =
      entry.kind == MenuEntryKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  if (entry.kind == MenuEntryKind::Check) {
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
  }
  // An accel label tied to the item shows any accelerator added to the item later, for example by
  // bind_shortcut.
  GtkWidget* label = gtk_accel_label_new(entry.label.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  if (GtkWidget* image = image_of(entry)) {
    // With an icon, the image stays at its natural size and the label takes the rest of the row,
    // with 6 pixels between them.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
  } else {
    gtk_container_add(GTK_CONTAINER(item), label);
  }
  gtk_widget_set_sensitive(item, entry.enabled);
  return item;
}

void bind_shortcut(GtkWidget* item, const MenuEntry& entry, GtkAccelGroup* accelerators) {
  if (!entry.shortcut) return;
  guint key = gdk_keyval_from_name(entry.shortcut->key.c_str());
  // gdk_keyval_from_name returns GDK_KEY_VoidSymbol for a key name it does not know, and such a
  // shortcut is skipped.
  if (key == GDK_KEY_VoidSymbol || key == 0) return;
  GdkModifierType mods = modifiers_of(*entry.shortcut);
  if (accelerators) {
    // GTK_ACCEL_VISIBLE makes the accel label show the shortcut while the group takes the keys.
    gtk_widget_add_accelerator(item, "activate", accelerators, key, mods, GTK_ACCEL_VISIBLE);
  } else {
    // Shown only: a pop-up has no window whose keys it could take.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    // When the item has an icon, its child is the box, so a pop-up item with an icon shows no
    // shortcut.
    GtkWidget* label = GTK_IS_BOX(child) ? nullptr : child;
    if (label && GTK_IS_ACCEL_LABEL(label)) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }
  }
}

}  // namespace

GdkPixbuf* menu_icon_pixbuf(const TrayImage& icon) {
  // The size must be non-zero and the buffer must hold exactly width × height RGBA bytes, or no
  // pixbuf is made.
  if (icon.width == 0 || icon.height == 0 || icon.width > G_MAXINT / 4 || icon.height > G_MAXINT ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return nullptr;
  }
  // The pixbuf wraps icon.rgba without a destroy function and with a row stride of width × 4, so
  // it is valid only while `icon` is.
  GdkPixbuf* borrowed = gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
  // Only downscales: 64×32 gives scale 0.25 and 16×8, 8×8 stays 8×8, and 1000×1 gives 16×1 because
  // of the minimum of 1.
  double scale = std::min(1.0, static_cast<double>(kIconSize) / std::max(icon.width, icon.height));
  int width = std::max(1, static_cast<int>(icon.width * scale));
  int height = std::max(1, static_cast<int>(icon.height * scale));
  // The scaled copy owns its pixels; the entry's go with the snapshot.
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(borrowed, width, height, GDK_INTERP_BILINEAR);
  g_object_unref(borrowed);
  return scaled;
}

// Submenus nest no deeper than the menu model allows, so the recursion is bounded.
void fill_menu_shell(GtkMenuShell* shell, const std::vector<MenuEntry>& entries,
                     const std::shared_ptr<MenuChosen>& chosen, GtkAccelGroup* accelerators) {
  for (const MenuEntry& entry : entries) {
    GtkWidget* item = make_item(entry);
    if (entry.kind != MenuEntryKind::Separator) {
      if (entry.is_submenu()) {
        GtkWidget* submenu = gtk_menu_new();
        if (accelerators) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fill_menu_shell(GTK_MENU_SHELL(submenu), entry.children, chosen, accelerators);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      } else {
        // The id is copied with g_strdup and freed with g_free when the item is destroyed; submenu
        // parents and separators get no id and no activate handler.
        g_object_set_data_full(G_OBJECT(item), kEntryIdKey, g_strdup(entry.id.c_str()), g_free);
        g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new ChosenHolder{chosen},
                              free_holder, GConnectFlags{});
        bind_shortcut(item, entry, accelerators);
      }
    }
    gtk_menu_shell_append(shell, item);
  }
}

GdkEvent* make_trigger_event() {
  GdkDisplay* display = gdk_display_get_default();
  GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
  // The window is given an extra reference because freeing the event releases one; the caller owns
  // the returned event.
  event->button.window = GDK_WINDOW(g_object_ref(gdk_get_default_root_window()));
  event->button.time = GDK_CURRENT_TIME;
  event->button.send_event = TRUE;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
  return event;
}

}  // namespace tarnwell::platform::gtk
