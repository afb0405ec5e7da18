"""A drag source for a real XDND file drop: a small GTK window at a given place that offers the
URIs it is given as text/uri-list. Prints "ready" once it is shown and "finished <ok>" when its
drag ended; the test moves the pointer with xdotool (press on this window, move onto the target,
release), so the whole drop runs through the X server as from a file manager.

    python3 xdnd_source.py X Y URI...
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TITLE = "xdnd-source"


def main():
    x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    window = Gtk.Window(title=TITLE)
    window.set_default_size(160, 160)
    window.move(x, y)
    area = Gtk.EventBox()
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                         [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)

    def data_get(_widget, _context, selection, _info, _time):
        selection.set_uris(uris)

    def drag_end(_widget, context):
        print("finished", context.get_selected_action() != 0, flush=True)
        GLib.timeout_add(200, Gtk.main_quit)

    area.connect("drag-data-get", data_get)
    area.connect("drag-end", drag_end)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
