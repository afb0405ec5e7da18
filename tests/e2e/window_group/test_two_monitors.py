"""The window group's monitor commands on a screen of two monitors (Xorg with the dummy driver,
run_e2e.py --two-monitors): what the page gets for each monitor, for the primary one, for points
on, between and beyond them, and for the monitor that holds the window as it moves."""

import json
import os
import subprocess

import tarnwell_e2e as e2e
from window_calls import MONITOR_KEYS, WindowPageTest, resolved


def expected_monitor(layout):
    """The monitor object of one monitor of the harness's layout (no panels: the work area is the
    whole monitor)."""
    position = {"x": layout["x"], "y": layout["y"]}
    size = {"width": layout["width"], "height": layout["height"]}
    return {"name": layout["name"], "size": size, "position": position,
            "workArea": {"position": position, "size": size}, "scaleFactor": 1}


class TwoMonitorsTest(WindowPageTest):
    def test_monitor_commands_tell_the_two_monitors_apart(self):
        layout = json.loads(os.environ["TARNWELL_E2E_MONITORS"])
        left, right = (expected_monitor(m) for m in layout)
        app, window = self.start()

        monitors = self.one("available_monitors")["value"]
        self.assertEqual(monitors, [left, right])
        for monitor in monitors:
            self.assertEqual(list(monitor), MONITOR_KEYS)
            self.assertEqual(list(monitor["workArea"]), ["position", "size"])
        self.assertEqual(self.one("primary_monitor"), resolved(left))

        # (x, y) -> the monitor answered: fractions are dropped toward zero; the right monitor is
        # shorter, so below it lies no monitor.
        points = [
            ((0, 0), left), ((-0.5, -0.5), left), ((1919.99, 1079.99), left),
            ((1920, 0), right), ((3199.9, 1023.9), right), ((1920, 1024), None),
            ((3200, 0), None), ((0, 1080), None), ((-1, 0), None),
            # Held at 2147483647 and -2147483648: X screens end at 32767, so no monitor can sit
            # there (the unit tests show the holding itself).
            ((1e12, 0), None), ((-1e12, 5), None),
        ]
        calls = [["monitor_from_point", {"x": x, "y": y}, "json"] for (x, y), _ in points]
        self.assertEqual(self.run_calls(calls),
                         [resolved(monitor) for _, monitor in points])

        # The window's monitor is the one that holds most of it.
        for (x, y), monitor in (((100, 60), left), ((1700, 60), right), ((1000, 60), left)):
            subprocess.run(["xdotool", "windowmove", "--sync", str(window.id), str(x), str(y)],
                           check=True)
            e2e.wait_until(lambda: self.one("current_monitor") == resolved(monitor), timeout=10,
                           message="the window at %d,%d to be on %s" % (x, y, monitor["name"]))
        self.assertEqual(self.one("available_monitors"), resolved([left, right]))
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
