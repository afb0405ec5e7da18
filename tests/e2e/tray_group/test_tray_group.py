"""The tray and web-view groups answer the maker's page in the shipped program: the page adds a
tray icon of its own, receives its clicks, reaches the shell's icon by its id and removes it, and
reads its web view. The test plays the notification area over D-Bus."""

import json
import os
import random
import struct
import sys
import zlib

import dbus
import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tray"))
import tray_desktop  # noqa: E402
from tray_desktop import TrayItem  # noqa: E402

# The page's 2 x 2 icon (red, green, blue, white) as the protocol orders it: A, R, G, B.
PAGE_ARGB = bytes([255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255])
PAGE_RGBA = bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255])
BIG_SIDE = 2300  # 2300 x 2300 noisy RGBA pixels: a PNG file of about 20 MB


def resolved(value):
    return {"settled": "resolved", "value": value}


def rejected(reason):
    return {"settled": "rejected", "reason": reason}


def layout(item):
    """The item's dbusmenu layout: [(label, enabled, properties)] of its top level."""
    menu = item.bus.get_object(item.name, item.properties()["Menu"])
    _, (_, _, children) = menu.GetLayout(0, -1, [], dbus_interface=tray_desktop.MENU_INTERFACE,
                                         byte_arrays=True, timeout=60)
    return [(str(child[1].get("label", "")), bool(child[1].get("enabled", True)), child[1])
            for child in children]


def png_rgba(data):
    """The RGBA pixels of a PNG file, with its size."""
    loader = GdkPixbuf.PixbufLoader.new_with_type("png")
    loader.write(bytes(data))
    loader.close()
    pixbuf = loader.get_pixbuf()
    if not pixbuf.get_has_alpha():
        pixbuf = pixbuf.add_alpha(False, 0, 0, 0)
    rows = pixbuf.get_pixels()
    stride = pixbuf.get_rowstride()
    width, height = pixbuf.get_width(), pixbuf.get_height()
    return width, height, b"".join(rows[y * stride:y * stride + width * 4] for y in range(height))


def write_noisy_png(path, side):
    """A valid RGBA PNG of `side` x `side` pixels of noise, which hardly compresses."""
    rows = bytearray()
    noise = random.Random(7)
    for _ in range(side):
        rows.append(0)
        rows += noise.randbytes(side * 4)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(rows), 1)) + chunk(b"IEND", b""))


class TrayGroupTest(tray_desktop.TrayDesktopTest):
    # No window manager: nothing here moves or closes the window.
    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def start_page(self):
        e2e.site.serve_page("/", os.path.join(HERE, "tray_group_page.html"))
        app, _, shell_registration, _ = self.start()
        part_one = e2e.site.wait_for_report(lambda r: r.get("part") in (0, 1), timeout=90)
        self.assertNotIn("error", part_one)
        return app, shell_registration, part_one

    def page_item(self, app, tray_id="page-tray"):
        """One of the page's own items, once the watcher has it."""
        def find():
            for registration in self.watcher.registrations(app.pid):
                item = TrayItem(registration)
                if item.on_bus() and item.properties()["Id"] == tray_id:
                    return registration, item
            return None
        return e2e.wait_until(find, timeout=60, message="the page's tray item")

    def test_page_icons_the_shells_icon_and_the_web_view(self):
        app, shell_registration, r = self.start_page()

        # The web view: one entry, its own size in physical pixels, unknown labels refused.
        self.assertEqual(r["webviews"], resolved([{"label": "main", "windowLabel": "main"}]))
        width, height, ratio = r["inner"]
        self.assertEqual(r["size_own"], resolved({"width": round(width * ratio),
                                                  "height": round(height * ratio)}))
        self.assertEqual(r["position_own"], resolved({"x": 0, "y": 0}))
        self.assertEqual(r["size_unknown"], rejected("webview not found"))
        self.assertEqual(r["print"], rejected("Command plugin:webview|print not allowed by ACL"))
        self.assertEqual(r["devtools"], rejected("Command internal_toggle_devtools not found"))

        # The page's icon: a second item with the page's pixels and tooltip.
        self.assertEqual(r["tray_new"]["settled"], "resolved", r["tray_new"])
        tray_id = r["tray_new"]["value"][1]
        self.assertEqual(tray_id, "page-tray")
        registration, item = self.page_item(app)
        self.assertNotEqual(registration["service"], shell_registration["service"])
        props = item.properties()
        self.assertEqual(props["ToolTip"][2], "Page tray")
        self.assertEqual(props["Title"], "Page title")
        self.assertEqual(props["Status"], "Active")
        self.assertFalse(props["ItemIsMenu"])
        [(w, h, pixels)] = props["IconPixmap"]
        self.assertEqual((w, h, bytes(pixels)), (2, 2, PAGE_ARGB))

        # A file that is not an image adds no icon.
        self.assertEqual(r["not_an_image"]["settled"], "rejected")
        self.assertTrue(r["not_an_image"]["reason"].startswith("failed to process image: "))
        self.assertEqual(r["junk_tray_after"], resolved(None))

        # A click on the page's icon reaches the page's channel.
        item.call("Activate", 10, 20)
        # The site keeps the reports of earlier tests: this click is the one at (10, 20).
        event = e2e.site.wait_for_report(
            lambda report: report.get("tray_event", {}).get("position") == {"x": 10, "y": 20}
        )["tray_event"]
        self.assertEqual(event, {
            "type": "Click", "id": "page-tray", "position": {"x": 10, "y": 20},
            "rect": {"position": {"Physical": {"x": 10, "y": 20}},
                     "size": {"Physical": {"width": 0, "height": 0}}},
            "button": "Left", "buttonState": "Up"})
        item.call("ContextMenu", 1, 2)
        e2e.wait_until(lambda: [x for x in e2e.site.reports()
                                if x.get("tray_event", {}).get("button") == "Right"],
                       timeout=10, message="the right click at the page")
        item.call("SecondaryActivate", 5, 6)
        middle = e2e.site.wait_for_report(
            lambda report: report.get("tray_event", {}).get("position") == {"x": 5, "y": 6}
        )["tray_event"]
        self.assertEqual((middle["type"], middle["button"], middle["buttonState"]),
                         ("Click", "Middle", "Up"))
        self.screenshot("tray-group-two-icons")

        # Part two: the shell's icon by its id, and big and broken icons.
        big = os.path.join(e2e.run_dir(), "big.png")
        write_noisy_png(big, BIG_SIDE)
        self.assertGreater(os.path.getsize(big), 20 * 1000 * 1000)
        junk = os.path.join(e2e.run_dir(), "junk.png")
        with open(junk, "wb") as out:
            out.write(os.urandom(20 * 1024 * 1024))
        e2e.site.set_route("/__part_two", body=json.dumps({"pid": app.pid, "big": big, "junk": junk}),
                           headers={"Content-Type": "application/json"})
        two = e2e.site.wait_for_report(lambda report: report.get("part") == 2, timeout=300)
        shell_id = "%d-1" % app.pid
        self.assertIsInstance(two["shell_rid"]["value"], int, two["shell_rid"])
        self.assertEqual(two["remove_first"], resolved(None))
        self.assertEqual(two["remove_second"],
                         rejected("Can't find a tray associated with this id: " + shell_id))
        self.assertEqual(two["shell_after"], resolved(None))
        self.watcher.wait_for_unregistration(shell_registration["service"])
        self.assertFalse(TrayItem(shell_registration).on_bus())

        self.assertTrue(two["junk_file"]["reason"].startswith("failed to process image: "), two)
        self.assertTrue(two["huge_bytes"]["reason"].startswith("failed to process image: "), two)
        self.assertEqual(two["big_png"], resolved(None))
        self.assertEqual(two["tooltip"], resolved(None))
        self.assertEqual(two["temp_dir_unknown"], rejected("The resource id 4000000000 is invalid."))
        pixmaps = item.property("IconPixmap", byte_arrays=True, timeout=60)
        [(w, h, pixels)] = pixmaps
        self.assertEqual((w, h, len(pixels)), (BIG_SIDE, BIG_SIDE, BIG_SIDE * BIG_SIDE * 4))
        self.assertEqual(item.properties()["ToolTip"][2], "Changed")
        self.assertTrue(item.on_bus())
        self.assertTrue(app.running(), app.stderr())

    def test_each_icon_answers_where_the_watcher_registered_it(self):
        app, shell_registration, r = self.start_page()
        self.assertEqual(r["tray_new"]["settled"], "resolved", r["tray_new"])
        page_registration, _ = self.page_item(app)
        self.assertEqual(shell_registration["path"], "/StatusNotifierItem")
        self.assertNotEqual(page_registration["path"], shell_registration["path"])
        # A host that holds the program's unique name, as GDBusProxy-based hosts do, reaches each
        # icon at its own path and gets that icon's own answers.
        unique = dbus.SessionBus().get_name_owner(shell_registration["name"])
        self.assertEqual(page_registration["name"], unique)
        shell = TrayItem({"name": unique, "path": shell_registration["path"]})
        page = TrayItem({"name": unique, "path": page_registration["path"]})
        self.assertEqual((shell.property("Id"), shell.property("ToolTip")[2]),
                         ("%d-1" % app.pid, "Tarnwell"))
        self.assertEqual((page.property("Id"), page.property("ToolTip")[2]),
                         ("page-tray", "Page tray"))
        self.assertNotEqual(shell.properties()["Menu"], page.properties()["Menu"])
        self.assertEqual([label for _, label, _ in shell.menu_entries()],
                         ["Open Tarnwell", "Quit Tarnwell"])
        page.call("Activate", 3, 4)
        event = e2e.site.wait_for_report(
            lambda report: report.get("tray_event", {}).get("position") == {"x": 3, "y": 4}
        )["tray_event"]
        self.assertEqual(event["id"], "page-tray")
        self.page_item(app, "big-tray")
        watched = dbus.SessionBus().get_object("org.kde.StatusNotifierWatcher",
                                               "/StatusNotifierWatcher").Get(
            "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
            dbus_interface=dbus.PROPERTIES_IFACE)
        self.assertEqual(len(watched), 3, watched)  # the shell's, the page's and "big-tray"
        self.assertTrue(app.running(), app.stderr())

    def test_page_icons_show_the_pages_menu(self):
        app, _, r = self.start_page()
        self.assertEqual(r["menu"]["settled"], "resolved", r["menu"])
        self.assertEqual(r["item_refused"], rejected("unexpected menu item kind"))
        self.assertEqual(r["bad_tray_after"], resolved(None))
        self.assertEqual(r["close_menu"], resolved(None))
        self.assertEqual(r["close_item"], resolved(None))
        _, item = self.page_item(app)
        # What the page changed after the icon took the menu is in the layout the host reads.
        for key in ("append_after", "disable_after", "relabel_after"):
            self.assertEqual(r[key], resolved(None), key)
        shown = layout(item)
        self.assertEqual([(label, enabled) for label, enabled, _ in shown],
                         [("Hello from the page", True), ("Pixels shown", True), ("Added", False)])
        # The icon item carries the pixels the window's menus show, as a PNG file.
        self.assertNotIn("icon-data", shown[0][2])
        self.assertEqual(png_rgba(shown[1][2]["icon-data"]), (2, 2, PAGE_RGBA))
        item.click("Hello from the page")
        event = e2e.site.wait_for_report(lambda report: "menu_event" in report)["menu_event"]
        self.assertEqual(event, "page-hello")
        # The shell's, the page's and the one with 10,000 items, whose layout the host gets whole.
        # The page's promise settles before the watcher hears of the icon: wait for the icon first.
        self.assertEqual(r["big_tray"]["settled"], "resolved", r["big_tray"])
        big = self.page_item(app, "big-tray")[1]
        self.assertEqual(len(self.watcher.registrations(app.pid)), 3)
        labels = [label for label, _, _ in layout(big)]
        self.assertEqual((len(labels), labels[0], labels[-1]), (10000, "Item 0", "Item 9999"))
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
