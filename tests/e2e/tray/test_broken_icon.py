"""A program whose built-in tray icon cannot be decoded: setup_app fails after the window was
made, the process ends with 101, and no item reaches the notification area."""

import os
import sys
import time

import tarnwell_e2e as e2e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tray_desktop import Watcher  # noqa: E402

PANIC_EXIT = 101


class BrokenIconTest(e2e.TestCase):
    def test_setup_fails_with_101_and_no_tray_item(self):
        watcher = Watcher("broken-icon")
        try:
            app = self.start_app(name="broken-icon")
            code = app.wait(timeout=60)
            stderr = app.stderr()
            self.assertEqual(code, PANIC_EXIT, stderr)
            self.assertIn("panicked: Failed to setup app: error encountered during setup hook: "
                          "failed to decode the PNG image: ", stderr)
            time.sleep(1)
            self.assertEqual(watcher.registrations(), [])
        finally:
            watcher.stop()


if __name__ == "__main__":
    e2e.main()
