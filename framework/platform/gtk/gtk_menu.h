// GTK menus drawn from menu entries: the menu bar above a web view, pop-ups and the tray icon's own
// pop-up share these.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "framework/platform/platform.h"
#include "framework/platform/tray.h"

namespace tarnwell::platform::gtk {

// A menu entry's pixels as both views show them: scaled down to at most a menu icon's size (16
// pixels a side), a copy the caller unrefs. Null for pixels that do not fill their size.
GdkPixbuf* menu_icon_pixbuf(const TrayImage& icon);

// Appends widgets for `entries` to `shell`; a chosen entry calls `chosen` with its id. With
// `accelerators`, the entries' shortcuts are bound in that group (and so work while the window
// that holds it has the focus); shortcuts are shown either way.
void fill_menu_shell(GtkMenuShell* shell, const std::vector<MenuEntry>& entries,
                     const std::shared_ptr<MenuChosen>& chosen, GtkAccelGroup* accelerators);

// GTK takes the pointer and the time of a pop-up's grab from the event that opened it. A request
// that comes from elsewhere has none, so it gets one that stands for "the pointer, now". Free it
// with gdk_event_free.
GdkEvent* make_trigger_event();

}  // namespace tarnwell::platform::gtk
