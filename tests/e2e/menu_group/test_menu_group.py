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


def resolved(value):
    return {"settled": "resolved", "value": value}


def rejected(reason):
    return {"settled": "rejected", "reason": reason}


class MenuGroupTest(tray_desktop.TrayDesktopTest):
    window_manager_command = test_tray.TrayTest.window_manager_command

    def start_in(self, mode):
        e2e.site.serve_page("/", os.path.join(HERE, "menu_page.html"))
        e2e.site.set_route("/__menu_mode", body=mode.encode())
        app, window, registration, item = self.start()
        r = e2e.site.wait_for_report(lambda rep: rep.get("done") and rep.get("mode") == mode,
                                     timeout=60)
        self.assertNotIn("error", r)
        self.assertEqual(r["window_menu"], resolved(None))
        e2e.wait_until(lambda: wm_state(window) == "Normal", timeout=10, message="twm to manage it")
        time.sleep(1)  # the menu bar is drawn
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
        centres = self.label_centres(window)
        self.assertEqual(len(centres), 3, centres)
        for x in centres:
            self.click_entry(window, x)
            time.sleep(0.5)
        e2e.wait_until(lambda: self.chosen() == ["b", "a", "x"], timeout=10,
                       message="b, a and x to be chosen in turn")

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


if __name__ == "__main__":
    e2e.main()
