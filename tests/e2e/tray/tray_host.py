#!/usr/bin/python3
"""A small notification area, as a desktop shows one: a bar along the top of the screen with the
icon of every registered StatusNotifierItem, whose dbusmenu menu opens under it on a click.

    tray_host.py LOG

It is the StatusNotifierWatcher too (sni_watcher.py), and logs to LOG what sni_watcher.py logs and
  {"event": "shown", "service": ..., "x": ..., "y": ..., "time": ...}   (the icon's centre)
  {"event": "menu", "service": ..., "entries": [labels], "time": ...}   (the menu is open)
Ends on SIGTERM.
"""

import dbus
import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402

import sni_watcher  # noqa: E402

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
BAR_HEIGHT = 32
ICON_SIZE = 24
BAR_CSS = b"window { background-color: #2b2b33; } eventbox { padding: 0 8px; }"


def icon_of(pixmaps):
    """The largest of the item's ARGB32 pixmaps as a pixbuf of ICON_SIZE, or None."""
    if not pixmaps:
        return None
    width, height, argb = max(pixmaps, key=lambda p: p[0] * p[1])
    argb = bytes(argb)
    rgba = bytearray(len(argb))
    rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = argb[1::4], argb[2::4], argb[3::4], argb[0::4]
    pixbuf = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(rgba)),
                                             GdkPixbuf.Colorspace.RGB, True, 8, width, height,
                                             width * 4)
    return pixbuf.scale_simple(ICON_SIZE, ICON_SIZE, GdkPixbuf.InterpType.BILINEAR)


class Host(sni_watcher.Watcher):
    def __init__(self, bus, log_path):
        sni_watcher.Watcher.__init__(self, bus, log_path)
        provider = Gtk.CssProvider()
        provider.load_from_data(BAR_CSS)
        self.bar = Gtk.Window(type=Gtk.WindowType.POPUP)
        self.bar.get_style_context().add_provider(provider, Gtk.STYLE_PROVIDER_PRIORITY_USER)
        screen = Gdk.Display.get_default().get_monitor(0).get_geometry()
        self.bar.move(0, 0)
        self.bar.set_size_request(screen.width, BAR_HEIGHT)
        self.icons = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
        self.bar.add(self.icons)
        self.bar.show_all()
        self.menus = []  # keeps the open menu alive

    def item_registered(self, name, path):
        # After the registration has been answered: the item may wait for that answer.
        GLib.idle_add(self.show_item, name, path)

    def show_item(self, name, path):
        item = self.bus.get_object(name, path)
        props = item.GetAll(ITEM_INTERFACE, dbus_interface=dbus.PROPERTIES_IFACE)
        image = Gtk.Image.new_from_pixbuf(icon_of(props.get("IconPixmap")))
        button = Gtk.EventBox()
        button.add(image)
        button.set_tooltip_text(str(props.get("ToolTip", ("", [], "", ""))[2]))
        button.connect("button-release-event", self.open_menu, name, str(props.get("Menu", "")))
        self.icons.pack_end(button, False, False, 0)
        self.bar.show_all()
        GLib.idle_add(self.log_shown, name, button)
        return False

    def log_shown(self, name, button):
        allocation = button.get_allocation()
        if allocation.width <= 1:
            return True  # not laid out yet
        _, left, top = self.bar.get_window().get_origin()
        x, y = button.translate_coordinates(self.bar, allocation.width // 2,
                                            allocation.height // 2)
        self.log(event="shown", service=name, x=left + x, y=top + y)
        return False

    def open_menu(self, button, event, name, menu_path):
        menu_object = self.bus.get_object(name, menu_path)
        _, (_, _, children) = menu_object.GetLayout(0, -1, [], dbus_interface=MENU_INTERFACE)
        menu = Gtk.Menu()
        labels = []
        for entry_id, entry_props, _ in children:
            label = str(entry_props.get("label", ""))
            labels.append(label)
            entry = Gtk.MenuItem.new_with_label(label)
            entry.set_sensitive(bool(entry_props.get("enabled", True)))
            entry.connect("activate", self.choose, menu_object, int(entry_id))
            menu.append(entry)
        menu.show_all()
        self.menus = [menu]
        menu.popup_at_widget(button, Gdk.Gravity.SOUTH_WEST, Gdk.Gravity.NORTH_WEST, event)
        self.log(event="menu", service=name, entries=labels)
        return True

    @staticmethod
    def choose(_entry, menu_object, entry_id):
        menu_object.Event(entry_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                          dbus_interface=MENU_INTERFACE)


if __name__ == "__main__":
    sni_watcher.serve(Host)
