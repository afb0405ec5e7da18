#!/usr/bin/python3
"""A minimal WebKitGTK 4.1 window, used to check the e2e harness itself: it proves that the hosts
file and the test CA reach WebKit exactly as they reach the real program.

    sample_webview.py [URL]    (default https://tarnwell.io/)

Shows a window titled "Tarnwell", 1280 x 832, at least 800 x 600, centred. Load failures and TLS
errors go to standard error.
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gdk, Gtk, WebKit2  # noqa: E402


def main():
    url = sys.argv[1] if len(sys.argv) > 1 else "https://tarnwell.io/"
    window = Gtk.Window(title="Tarnwell")
    window.set_default_size(1280, 832)
    geometry = Gdk.Geometry()
    geometry.min_width, geometry.min_height = 800, 600
    window.set_geometry_hints(None, geometry, Gdk.WindowHints.MIN_SIZE)
    window.set_position(Gtk.WindowPosition.CENTER)

    view = WebKit2.WebView()

    def on_failed(_view, _event, failing_uri, error):
        sys.stderr.write("load failed: %s: %s\n" % (failing_uri, error.message))
        return False

    def on_tls_error(_view, failing_uri, _certificate, errors):
        sys.stderr.write("TLS error for %s: %s\n" % (failing_uri, errors))
        return False

    view.connect("load-failed", on_failed)
    view.connect("load-failed-with-tls-errors", on_tls_error)
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    view.load_uri(url)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
