"""Pages' menus in the shipped program: orders read back, the window's menu bar above the page,
its entries chosen with the pointer (xdotool), and a page item that hears the tray's Open. The test
plays the tray host over D-Bus and, with twm, the window manager."""

import os
import subprocess
import sys
import time

import tarnwell_e2e as e2e

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tray"))
import test_tray  # noqa: E402  (twm, as the tray's tests run it)
import tray_desktop  # noqa: E402
from tray_desktop import wm_state  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# The first entry of the menu bar, from the window's top-left corner.
FIRST_ENTRY = (10, 12)
# GTK's menu bar takes a release within half a second of the press that opened it as "keep it
# open", not as a choice: a click that chooses holds the button longer than that.
HOLD_SECONDS = 0.7
# Rows of the menu bar that hold its labels and not its bottom edge.
LABEL_ROWS = (2, 20)
# Wider gaps than this between dark columns part two labels (entries are padded far wider).
LETTER_GAP = 5
# Window-relative height of the page's second text field (below the menu bar).
SECOND_FIELD_Y = 165


def resolved(value):
    return {"settled": "resolved", "value": value}


def rejected(reason):
    return {"settled": "rejected", "reason": reason}


def net_wm_state(window):
    return window.prop("_NET_WM_STATE") or ""


class MenuBarDesktop(tray_desktop.TrayDesktopTest):
    """What the menu bar's tests share: the page in a mode, and the pointer on the bar."""

    def start_in(self, mode, env=None):
        e2e.site.serve_page("/", os.path.join(HERE, "menu_page.html"))
        e2e.site.set_route("/__menu_mode", body=mode.encode())
        e2e.site.set_route("/__menu_go", status=404)
        app, window, registration, item = self.start(env=env)
        e2e.wait_until(lambda: wm_state(window) == "Normal", timeout=30, message="twm to manage it")
        # Only now may the page pop a menu up: over the window, not beneath it.
        e2e.site.set_route("/__menu_go", body=b"go")
        r = e2e.site.wait_for_report(lambda rep: rep.get("done") and rep.get("mode") == mode,
                                     timeout=60)
        self.assertNotIn("error", r)
        self.assertEqual(r["window_menu"], resolved(None))
        # Its pixels and its entries' places are read next: wait until the bar is drawn.
        e2e.wait_until(lambda: window.pixel(FIRST_ENTRY[0], 2) != window.pixel(FIRST_ENTRY[0], 200),
                       timeout=30, message="the menu bar to be drawn above the page")
        return app, window, item, r

    def click_entry(self, window, x):
        """Chooses the menu bar's entry at window-relative x with the pointer."""
        left, top = window.position()
        subprocess.run(["xdotool", "mousemove", str(left + x), str(top + FIRST_ENTRY[1])],
                       check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        time.sleep(HOLD_SECONDS)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def click_first_entry(self, window):
        self.click_entry(window, FIRST_ENTRY[0])

    def label_centres(self, window):
        """The x of each label the menu bar shows, left to right: the middles of the runs of
        columns darker than the bar's background, joined across the gaps between letters."""
        width = window.size()[0]
        path = window.capture(os.path.join(e2e.run_dir(), "menu-bar.png"))
        top, bottom = LABEL_ROWS
        columns = subprocess.run(
            ["convert", path, "-crop", "%dx%d+0+%d" % (width, bottom - top, top), "+repage",
             "-colorspace", "gray", "-scale", "%dx1!" % width, "-depth", "8", "gray:-"],
            stdout=subprocess.PIPE, check=True).stdout
        background = max(columns)
        dark = [x for x, value in enumerate(columns) if value < background - 8]
        labels = []
        for x in dark:
            if labels and x - labels[-1][1] <= LETTER_GAP:
                labels[-1][1] = x
            else:
                labels.append([x, x])
        return [(first + last) // 2 for first, last in labels]

    def chosen(self):
        return [rep["chosen"] for rep in e2e.site.reports(since=self.started) if "chosen" in rep]

    def assert_bar_chooses(self, window, expected):
        """The bar shows one entry per expected id, left to right, and each chooses its own."""
        centres = self.label_centres(window)
        self.assertEqual(len(centres), len(expected), centres)
        for x in centres:
            self.click_entry(window, x)
            time.sleep(0.5)
        e2e.wait_until(lambda: self.chosen() == expected, timeout=10,
                       message="%s to be chosen in turn" % expected)

    def click_at(self, window, x, y):
        left, top = window.position()
        subprocess.run(["xdotool", "mousemove", str(left + x), str(top + y), "click", "1"],
                       check=True)


class MenuGroupTest(MenuBarDesktop):
    window_manager_command = test_tray.TrayTest.window_manager_command

    def test_orders_errors_and_the_menu_bar_above_the_page(self):
        app, window, _, r = self.start_in("order")
        self.assertEqual(r["prepended"], ["b", "a", "x"])
        self.assertEqual(r["inserted"], ["x", "a", "b", "y"])
        self.assertEqual(r["text_closed"]["settled"], "rejected")
        self.assertRegex(r["text_closed"]["reason"], r"^The resource id \d+ is invalid\.$")
        self.assertEqual(r["items_of_item"], rejected("unexpected menu item kind"))
        self.assertEqual(r["bad_accelerator"],
                         rejected("menu error: unknown key `Nope` in accelerator `Ctrl+Nope`"))
        self.screenshot("menu-bar-b-a-x")
        # The bar is above the page: its first row is not the page's white.
        self.assertNotEqual(window.pixel(FIRST_ENTRY[0], 2), window.pixel(FIRST_ENTRY[0], 200))
        self.assertTrue(app.running(), app.stderr())

    def test_the_entries_shown_are_b_a_x(self):
        _, window, _, _ = self.start_in("order")
        self.assert_bar_chooses(window, ["b", "a", "x"])

    def test_inserted_at_1_the_entries_shown_are_x_a_b_y(self):
        _, window, _, r = self.start_in("insert")
        self.assertEqual(r["inserted"], ["x", "a", "b", "y"])
        self.screenshot("menu-bar-x-a-b-y")
        self.assert_bar_chooses(window, ["x", "a", "b", "y"])

    def test_the_bar_and_a_popup_work_once_their_ids_are_closed(self):
        app, window, _, r = self.start_in("closed")
        for key in ("closed_bar", "popup", "closed_popup"):
            self.assertEqual(r[key], resolved(None), key)
        [popup] = e2e.wait_until(lambda: tray_desktop.popup_menus(app.pid), timeout=10,
                                 message="the pop-up to show")
        self.screenshot("popup-with-closed-ids")
        width, height = popup.size()
        left, top = popup.position()
        subprocess.run(["xdotool", "mousemove", str(left + width // 2), str(top + height // 2)],
                       check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "click", "1"], check=True)
        e2e.wait_until(lambda: self.chosen() == ["pop"], timeout=10, message="the pop-up's item")
        self.started = time.time()
        self.assert_bar_chooses(window, ["b", "a", "x"])
        self.assertTrue(app.running(), app.stderr())

    def assert_popup_at(self, mode, env=None):
        app, window, _, r = self.start_in(mode, env)
        self.assertEqual(r["popup"], resolved(None))
        [popup] = e2e.wait_until(lambda: tray_desktop.popup_menus(app.pid), timeout=10,
                                 message="the pop-up to show")
        left, top = window.position()
        x, y = popup.position()
        self.assertEqual((x - left, y - top), (40, 60))

    def test_a_physical_popup_position_is_used_as_it_is(self):
        self.assert_popup_at("popup-physical")

    def test_a_logical_popup_position_is_scaled_by_the_window(self):
        # Logical (20, 30) at a scale factor of 2 is physical (40, 60).
        self.assert_popup_at("popup-logical", env={"GDK_SCALE": "2"})

    def test_without_a_position_a_popup_opens_at_the_pointer(self):
        subprocess.run(["xdotool", "mousemove", "700", "500"], check=True)
        app, window, _, r = self.start_in("popup-pointer")
        self.assertEqual(r["popup"], resolved(None))
        [popup] = e2e.wait_until(lambda: tray_desktop.popup_menus(app.pid), timeout=10,
                                 message="the pop-up to show")
        # GTK opens it just below and right of the pointer's tip.
        x, y = popup.position()
        self.assertTrue(700 <= x <= 701 and 500 <= y <= 501, (x, y))

    def test_a_bar_of_10000_entries_or_with_a_submenu_of_10000(self):
        app, window, _, r = self.start_in("many-below")
        self.assertEqual(r["window_menu"], resolved(None))
        self.click_first_entry(window)
        e2e.wait_until(lambda: self.chosen() == ["first"], timeout=20, message="the first entry")
        app.stop()
        self.started = time.time()
        app, window, _, r = self.start_in("many")  # start_in waits for the bar to be drawn
        self.assertEqual(r["window_menu"], resolved(None))
        self.screenshot("menu-bar-10000")
        # The bar is cut off at the window's edge: the window keeps its size.
        self.assertLessEqual(window.size()[0], e2e.screen_size()[0])
        self.click_first_entry(window)
        e2e.wait_until(lambda: self.chosen() == ["many-0"], timeout=20, message="the first entry")
        self.assertTrue(app.running(), app.stderr())
        self.assertNotIn("CRITICAL", app.stderr())
        self.assertNotIn("32767", app.stderr())

    def test_predefined_edit_items_reach_the_focused_field(self):
        app, window, _, _ = self.start_in("edit")
        centres = self.label_centres(window)
        self.assertEqual(len(centres), 6, centres)
        select_all, copy, paste, undo, redo, cut = centres

        def second_is(value):
            reports = [rep["second"] for rep in e2e.site.reports(since=self.started)
                       if "second" in rep]
            return reports and reports[-1] == value

        self.click_entry(window, select_all)
        time.sleep(0.5)
        self.click_entry(window, copy)
        time.sleep(0.5)
        self.click_at(window, 100, SECOND_FIELD_Y)  # the second field takes the focus
        time.sleep(0.5)
        for x, value in ((paste, "tarnwell"), (undo, ""), (redo, "tarnwell")):
            self.click_entry(window, x)
            e2e.wait_until(lambda: second_is(value), timeout=10, message="the field to hold %r" % value)
        self.click_entry(window, select_all)
        time.sleep(0.5)
        self.click_entry(window, cut)
        e2e.wait_until(lambda: second_is(""), timeout=10, message="the field to be cut")
        self.assertTrue(app.running(), app.stderr())

    def test_a_page_item_quit_ends_the_program_with_zero(self):
        app, window, _, _ = self.start_in("quit")
        self.click_first_entry(window)
        self.assertEqual(app.wait(timeout=20), 0, app.stderr())

    def test_a_predefined_close_window_hides_main(self):
        app, window, _, _ = self.start_in("close")
        self.click_first_entry(window)
        e2e.wait_until(lambda: not window.is_viewable(), timeout=10, message="main to hide")
        time.sleep(1)
        self.assertTrue(app.running(), app.stderr())

    def test_about_shows_its_box(self):
        app, window, _, _ = self.start_in("about")
        self.click_first_entry(window)
        box = e2e.wait_for_window("^About Tarnwell$", pid=app.pid, timeout=10)
        self.assertEqual(box.title(), "About Tarnwell")
        self.screenshot("about-box")

    def test_a_page_item_open_hears_the_trays_open(self):
        app, _, item, _ = self.start_in("open")
        item.click("Open Tarnwell")
        e2e.wait_until(lambda: self.chosen() == ["open"], timeout=10,
                       message="the page's open item to hear it")
        self.assertTrue(app.running(), app.stderr())


class PredefinedWindowItemsTest(MenuBarDesktop):
    """Maximize, Minimize, Hide and Quit, with openbox keeping _NET_WM_STATE."""

    @classmethod
    def window_manager_command(cls):
        return ["openbox", "--sm-disable"]

    def test_maximize_minimize_hide_and_quit(self):
        app, window, item, _ = self.start_in("window")
        centres = self.label_centres(window)
        self.assertEqual(len(centres), 4, centres)
        maximize, minimize, hide, quit_ = centres
        size = window.size()
        self.click_entry(window, maximize)
        # The next click goes where the window is then: wait for openbox to have resized it too.
        e2e.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in net_wm_state(window) and
                       "_NET_WM_STATE_MAXIMIZED_HORZ" in net_wm_state(window) and
                       window.size() != size, timeout=30,
                       message="the window to be maximised")
        time.sleep(0.5)
        self.click_entry(window, minimize)
        e2e.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in net_wm_state(window), timeout=10,
                       message="the window to be minimised")
        item.click("Open Tarnwell")
        e2e.wait_until(lambda: window.is_viewable() and
                       "_NET_WM_STATE_HIDDEN" not in net_wm_state(window), timeout=10,
                       message="Open to bring it back")
        time.sleep(1)
        self.click_entry(window, hide)
        e2e.wait_until(lambda: not window.is_viewable(), timeout=10, message="the window to hide")
        self.assertTrue(app.running(), app.stderr())
        item.click("Open Tarnwell")
        e2e.wait_until(window.is_viewable, timeout=10, message="Open to show it again")
        time.sleep(1)
        self.click_entry(window, quit_)
        self.assertEqual(app.wait(timeout=20), 0, app.stderr())


if __name__ == "__main__":
    e2e.main()
