"""The shipped program starts and shows the maker's site in its main window."""

import os

import tarnwell_e2e as e2e

SCREEN = (1920, 1080)
SIZE = (1280, 832)
MIN_SIZE = (800, 600)
PAGE_BACKGROUND = (0x1D, 0x3B, 0x53)  # tests/platform/fake_site.py's page


class StartupTest(e2e.TestCase):
    def test_main_window_shows_the_site(self):
        app = self.start_app(name="tarnwell")
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)

        self.assertTrue(window.is_viewable())
        self.assertEqual(window.title(), "Tarnwell")
        self.assertEqual(e2e.screen_size(), SCREEN)
        x, y, width, height = window.geometry()
        self.assertEqual((width, height), SIZE)
        self.assertEqual((x, y), ((SCREEN[0] - SIZE[0]) // 2, (SCREEN[1] - SIZE[1]) // 2))
        self.assertEqual(window.min_size(), MIN_SIZE)

        request = e2e.site.wait_for_request("/", timeout=60)
        self.assertEqual(request["host"], "tarnwell.io")
        report = e2e.site.wait_for_report(lambda r: r.get("stage") == "load", timeout=60)
        self.assertEqual(report["href"], "https://tarnwell.io/")
        self.assertEqual(report["title"], "Tarnwell")
        self.assertEqual((report["innerWidth"], report["innerHeight"]), SIZE)

        # The web view shows the site, not only loaded it: the page's own background colour,
        # which the first frames painted may not have yet.
        window.wait_for_paint()
        self.assertEqual(e2e.wait_for_value(lambda: window.pixel(width // 2, height - 10),
                                            lambda colour: colour == PAGE_BACKGROUND),
                         PAGE_BACKGROUND)
        path = self.screenshot("main-window")
        self.assertGreater(os.path.getsize(path), 0)
        print("screenshot: " + path)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
